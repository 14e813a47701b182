// mutt replying to a message from an mbox, with the installed wrapper as its editor and a
// sendmail that keeps what mutt sends: the sent body holds the user's words, the signature and
// one stamp line; an abandoned reply is aborted by mutt, unsigned and unsent.
#include <gtest/gtest.h>

#include <memory>

#include "tests/mail_readers/mail_reader_fixture.h"
#include "tests/support/tmux_session.h"

namespace mail_readers {
namespace {

using testing_support::TempDir;
using testing_support::TmuxSession;

const std::string mailbox =
    "From bob@example.org Sun Dec 20 10:30:00 2026\n"
    "From: Bob <bob@example.org>\n"
    "To: Alice <alice@example.org>\n"
    "Subject: Meeting\n"
    "Date: Sun, 20 Dec 2026 10:30:00 +0000\n"
    "Message-ID: <meeting@example.org>\n"
    "\n"
    "Hello Alice,\n"
    "are you coming?\n"
    "-- Bob\n"
    "\n";

class MuttTest : public MailReaderTest {
 protected:
  void SetUp() override {
    if (!TmuxSession::available() || testing_support::runProgram({.argv = {"sh", "-c", "command -v mutt"}}).status != 0) {
      GTEST_SKIP() << "mutt or tmux is not installed";
    }
    home.write("mbox", mailbox);
    home.write("sendmail", "#!/bin/sh\ncat >\"" + home.file("sent").string() + "\"\n");
    std::filesystem::permissions(home.file("sendmail"), std::filesystem::perms::owner_all);
    home.write(".muttrc", "set editor=\"pennet-editor\"\n"
                          "set sendmail=\"" + home.file("sendmail").string() + "\"\n"
                          "set from=\"alice@example.org\" use_from=yes\n"
                          "set fast_reply=yes include=yes askcc=no edit_headers=no\n"
                          "set record=\"\" copy=no move=no quit=yes mbox_type=mbox\n"
                          "set folder=\"" + home.path().string() + "\" spoolfile=\"" + home.file("mbox").string() + "\"\n");
    setUpPennet(home);
  }

  // mutt on the mailbox, a reply started on its one message.
  std::unique_ptr<TmuxSession> startReply() {
    auto session = std::make_unique<TmuxSession>(testing_support::TmuxOptions{
        .argv = {"mutt", "-n", "-F", home.file(".muttrc").string()}, .environment = environment(home)});
    EXPECT_TRUE(session->waitForText("Meeting")) << session->capture();
    session->sendLiteral("r");
    return session;
  }

  // PENNET's menu: the signature key, then the answer to the spell panel.
  void signAndAnswerSpellPanel(TmuxSession& session, const std::string& answer) {
    ASSERT_TRUE(session.waitForText("Select Signature")) << session.capture();
    session.sendLiteral(signatureKey);
    ASSERT_TRUE(session.waitForText("Run Spell Checker")) << session.capture();
    session.sendLiteral(answer);
  }

  // mutt's compose menu: the reply sent, then mutt left.
  void sendAndQuit(TmuxSession& session) {
    ASSERT_TRUE(session.waitForText("Mutt: Compose")) << session.capture();
    session.sendLiteral("y");
    ASSERT_TRUE(session.waitForText("Mail sent")) << session.capture();
    session.sendLiteral("q");
    ASSERT_TRUE(session.waitForExit().has_value());
  }

  // The body of the sent message: what follows the headers' blank line.
  std::string sentBody() const {
    const std::string message = home.read("sent");
    const std::size_t end = message.find("\n\n");
    return end == std::string::npos ? "" : message.substr(end + 2);
  }

  TempDir home;
};

TEST_F(MuttTest, SentReplyHoldsTheUsersWordsSignatureAndStampOnce) {
  auto session = startReply();
  ASSERT_NO_FATAL_FAILURE(signAndAnswerSpellPanel(*session, "n"));
  ASSERT_NO_FATAL_FAILURE(sendAndQuit(*session));

  expectSignedOnce(linesOf(sentBody()), {});
}

// Through the spell panel with pennet-spell in front of the checker: the checker sees the user's
// words alone, and the sent message holds the correction, the signature and the stamp line.
TEST_F(MuttTest, TheSpellCheckSeesOnlyTheUsersWordsAndTheCorrectionIsSent) {
  useCheckerStandIn();
  auto session = startReply();
  ASSERT_NO_FATAL_FAILURE(signAndAnswerSpellPanel(*session, "y"));
  ASSERT_NO_FATAL_FAILURE(sendAndQuit(*session));
  expectCheckedOnlyTheUsersWords(linesOf(sentBody()), {});
}

// The example set-up's own line, pennet-spell in front of the real aspell: aspell stops at the
// user's one misspelt word, takes the replacement, and ends without ever stopping at the
// signature's names or the stamp line's "Pennet".
TEST_F(MuttTest, AspellChecksOnlyTheUsersWords) {
  if (testing_support::runProgram({.argv = {"sh", "-c", "command -v aspell"}}).status != 0) GTEST_SKIP() << "aspell is not installed";
  setEditorAction("printf 'See you at the meeeting.\\n' >\"$reply\"");
  auto session = startReply();
  ASSERT_NO_FATAL_FAILURE(signAndAnswerSpellPanel(*session, "y"));
  ASSERT_TRUE(session->waitForText("meeeting")) << session->capture();
  session->sendLiteral("r");
  ASSERT_TRUE(session->waitForText("With:")) << session->capture();
  session->sendLiteral("meeting\r");
  ASSERT_NO_FATAL_FAILURE(sendAndQuit(*session));
  tools.write("edited", "See you at the meeting.\n");
  expectSignedOnce(linesOf(sentBody()), {});
}

TEST_F(MuttTest, AbandonedReplyIsAbortedUnsignedAndUnsent) {
  setEditorAction("true");
  auto session = startReply();
  ASSERT_TRUE(session->waitForText("Aborted unmodified message")) << session->capture();
  EXPECT_EQ(session->capture().find("Select Signature"), std::string::npos);
  session->sendLiteral("q");
  ASSERT_TRUE(session->waitForExit().has_value());
  EXPECT_FALSE(home.exists("sent"));
}

}  // namespace
}  // namespace mail_readers
