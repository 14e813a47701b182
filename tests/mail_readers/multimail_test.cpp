// MultiMail replying from a QWK packet, with the installed wrapper as its editor: the reply it
// packs for the board holds the user's words, the signature and one stamp line, and MultiMail
// never takes the signed reply for an abandoned one.
#include <gtest/gtest.h>

#include "tests/mail_readers/mail_reader_fixture.h"
#include "tests/support/multimail.h"

namespace mail_readers {
namespace {

using testing_support::MultiMail;
using testing_support::qwkLines;

const testing_support::QwkMessage greeting{"BOB", "ALICE", "Meeting", "Hello Alice,\nare you coming?\n-- Bob\n"};

// What MultiMail itself adds below a reply: a blank line and its tear line.
const std::vector<std::string> multiMailTrailer = {" ", "--- MultiMail/Linux v0.52"};

class MultiMailTest : public MailReaderTest {
 protected:
  void SetUp() override {
    if (!MultiMail::available()) GTEST_SKIP() << "MultiMail, zip, unzip or tmux is not installed";
  }

  // MultiMail with this editor setting, the user's PENNET directory set up, the packet in place.
  std::unique_ptr<MultiMail> mailReader(const std::string& editor) {
    auto reader = std::make_unique<MultiMail>(editor);
    setUpPennet(reader->home());
    reader->writePacket({greeting});
    return reader;
  }

  // Signs with the signature key and declines the spell checker, then waits for the letter again.
  static void signAndReturn(testing_support::TmuxSession& session) {
    ASSERT_TRUE(session.waitForText("Select Signature")) << session.capture();
    session.sendLiteral(signatureKey);
    ASSERT_TRUE(session.waitForText("Run Spell Checker")) << session.capture();
    session.sendLiteral("n");
  }

  // Leaves the letter; a "cancel" question in the way would take the key instead.
  static void quitWithoutCancelQuestion(testing_support::TmuxSession& session) {
    ASSERT_TRUE(session.waitForText("Stat:")) << session.capture();
    EXPECT_EQ(session.capture().find("Cancel this letter?"), std::string::npos) << session.capture();
    ASSERT_TRUE(MultiMail::quit(session)) << session.capture();
  }
};

TEST_F(MultiMailTest, SignedReplyIsPackedWithTheUsersWordsSignatureAndStampOnce) {
  auto reader = mailReader("pennet-editor");
  auto session = reader->start(environment(reader->home()));
  ASSERT_TRUE(MultiMail::startReplyToFirstMessage(*session)) << session->capture();
  signAndReturn(*session);
  quitWithoutCancelQuestion(*session);

  const auto replies = reader->replies();
  ASSERT_EQ(replies.size(), 1u);
  expectSignedOnce(qwkLines(replies[0]), multiMailTrailer);
}

// MultiMail starts penrun in its own working directory, which holds no bat.loc: penrun finds the
// one that the set-up put in the user's PENNET directory.
TEST_F(MultiMailTest, PenrunInAWorkDirectoryFindsTheUsersBatLoc) {
  auto reader = mailReader("penrun");
  auto session = reader->start(environment(reader->home()));
  ASSERT_TRUE(MultiMail::startReplyToFirstMessage(*session)) << session->capture();
  signAndReturn(*session);
  quitWithoutCancelQuestion(*session);

  const auto replies = reader->replies();
  ASSERT_EQ(replies.size(), 1u);
  expectSignedOnce(qwkLines(replies[0]), multiMailTrailer);
}

}  // namespace
}  // namespace mail_readers
