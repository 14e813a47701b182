// MultiMail replying from a QWK packet, with the installed wrapper as its editor: the reply it
// packs for the board holds the user's words, the signature and one stamp line, and MultiMail
// never takes the signed reply for an abandoned one.
#include <gtest/gtest.h>

#include <map>
#include <string>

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

  // MultiMail with this editor setting (and further .mmailrc settings), the user's PENNET
  // directory set up, the packet in place.
  std::unique_ptr<MultiMail> mailReader(const std::string& editor, const std::map<std::string, std::string>& settings = {}) {
    auto reader = std::make_unique<MultiMail>(editor, settings);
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
  static void quitWithoutCancelQuestion(testing_support::TmuxSession& session,
                                        const char* letterList = "Unread in Main") {
    ASSERT_TRUE(session.waitForText("Stat:")) << session.capture();
    EXPECT_EQ(session.capture().find("Cancel this letter?"), std::string::npos) << session.capture();
    ASSERT_TRUE(MultiMail::quit(session, letterList)) << session.capture();
  }
};

// The editor MultiMail is told to start: the installed wrapper, or penrun, which MultiMail starts
// in its own working directory (no bat.loc there): penrun finds the one that the set-up put in the
// user's PENNET directory.
class MultiMailEditors : public MultiMailTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MultiMailEditors, SignedReplyIsPackedWithTheUsersWordsSignatureAndStampOnce) {
  auto reader = mailReader(GetParam());
  auto session = reader->start(environment(reader->home()));
  ASSERT_TRUE(MultiMail::startReplyToFirstMessage(*session)) << session->capture();
  signAndReturn(*session);
  quitWithoutCancelQuestion(*session);

  const auto replies = reader->replies();
  ASSERT_EQ(replies.size(), 1u);
  expectSignedOnce(qwkLines(replies[0]), multiMailTrailer);
}

// Through the spell panel with pennet-spell in front of the checker: the checker sees the user's
// words alone, and the packed reply holds the correction, the signature and the stamp line.
TEST_F(MultiMailTest, TheSpellCheckSeesOnlyTheUsersWordsAndTheCorrectionIsPacked) {
  auto reader = mailReader("pennet-editor");
  useCheckerStandIn();
  auto session = reader->start(environment(reader->home()));
  ASSERT_TRUE(MultiMail::startReplyToFirstMessage(*session)) << session->capture();
  ASSERT_TRUE(session->waitForText("Select Signature")) << session->capture();
  session->sendLiteral(signatureKey);
  ASSERT_TRUE(session->waitForText("Run Spell Checker")) << session->capture();
  session->sendLiteral("y");
  quitWithoutCancelQuestion(*session);
  const auto replies = reader->replies();
  ASSERT_EQ(replies.size(), 1u);
  expectCheckedOnlyTheUsersWords(qwkLines(replies[0]), multiMailTrailer);
}

INSTANTIATE_TEST_SUITE_P(Editors, MultiMailEditors, ::testing::Values("pennet-editor", "penrun"),
                         [](const auto& editor) { return std::string(editor.param) == "penrun" ? "Penrun" : "Wrapper"; });

// A reply the user abandons (the editor changes nothing) is not signed: MultiMail sees it
// unchanged and offers to cancel it, and with the offer taken no reply is packed.
TEST_F(MultiMailTest, AbandonedReplyIsNotSignedAndMultiMailOffersToCancelIt) {
  auto reader = mailReader("pennet-editor");
  auto environment = this->environment(reader->home());
  setEditorAction("true");
  auto session = reader->start(environment);
  ASSERT_TRUE(MultiMail::startReplyToFirstMessage(*session)) << session->capture();
  ASSERT_TRUE(session->waitForText("Cancel this letter?")) << session->capture();
  EXPECT_EQ(session->capture().find("Select Signature"), std::string::npos);
  session->sendKeys({"Enter"});  // Yes
  ASSERT_TRUE(MultiMail::quit(*session)) << session->capture();
  for (const std::string& reply : reader->replies()) EXPECT_EQ(stampLines(qwkLines(reply)), 0) << reply;
}

// Editing a signed reply again (MultiMail hands it over with its tear line below the stamp):
// the wrapper asks before signing once more; the default answer keeps one stamp line, "y" signs
// a second time.
struct ReeditCase {
  const char* name;
  bool signAgain;
};

class MultiMailReedit : public MultiMailTest, public ::testing::WithParamInterface<ReeditCase> {};

TEST_P(MultiMailReedit, AsksBeforeSigningAgain) {
  auto reader = mailReader("pennet-editor");
  auto session = reader->start(environment(reader->home()));
  ASSERT_TRUE(MultiMail::startReplyToFirstMessage(*session)) << session->capture();
  signAndReturn(*session);
  ASSERT_TRUE(session->waitForText("Stat:")) << session->capture();

  setEditorAction("sed 's/the meeting/the meeting on Thursday/' \"$reply\" >\"$reply.new\" && mv \"$reply.new\" \"$reply\"");
  ASSERT_TRUE(MultiMail::reeditFirstReply(*session)) << session->capture();
  ASSERT_TRUE(session->waitForText("Sign it again? [y/N]")) << session->capture();
  if (GetParam().signAgain) {
    session->sendLiteral("y");
    session->sendKeys({"Enter"});
    signAndReturn(*session);
  } else {
    session->sendKeys({"Enter"});
  }
  quitWithoutCancelQuestion(*session, "Letters written by you,");

  const auto replies = reader->replies();
  ASSERT_EQ(replies.size(), 1u);
  const auto sent = qwkLines(replies[0]);
  EXPECT_EQ(stampLines(sent), GetParam().signAgain ? 2 : 1) << replies[0];
  EXPECT_NE(std::find(sent.begin(), sent.end(), "Thanks, Bob - see you at the meeting on Thursday."), sent.end())
      << replies[0];
}

INSTANTIATE_TEST_SUITE_P(Answers, MultiMailReedit,
                         ::testing::Values(ReeditCase{"DefaultKeepsOneStamp", false}, ReeditCase{"YesSignsAgain", true}),
                         [](const auto& answer) { return std::string(answer.param.name); });

struct CharsetMode {
  const char* name;
  const char* multiMailCharset;  // the .mmailrc Charset: what MultiMail takes the reply's bytes for
  const char* editor;            // the .mmailrc editor, which may set PENNET_REPLY_CHARSET itself
  const char* replyCharset;      // else PENNET_REPLY_CHARSET in MultiMail's environment
};

class MultiMailCharsets : public MultiMailTest, public ::testing::WithParamInterface<CharsetMode> {};

// A UTF-8 signature reaches the board's packet (code page 437) as its characters in either of
// MultiMail's charset modes, once PENNET writes the reply in the charset MultiMail reads it in.
TEST_P(MultiMailCharsets, Utf8SignatureReachesThePacketAsItsCharacters) {
  auto reader = mailReader(GetParam().editor, {{"Charset", GetParam().multiMailCharset}});
  testing_support::writeFileBytes(pennetHome + "/PENNET.00" + signatureKey,
                                  "-- \nCaf\xc3\xa9 na\xc3\xafve \xe2\x80\x94 Alice\n");
  auto environment = this->environment(reader->home());
  if (GetParam().replyCharset) environment["PENNET_REPLY_CHARSET"] = GetParam().replyCharset;
  auto session = reader->start(environment);
  ASSERT_TRUE(MultiMail::startReplyToFirstMessage(*session)) << session->capture();
  signAndReturn(*session);
  quitWithoutCancelQuestion(*session);

  const auto replies = reader->replies();
  ASSERT_EQ(replies.size(), 1u);
  // In code page 437: e acute 0x82, i diaeresis 0x8B; the dash, which it lacks, as "?".
  expectSignedOnce(qwkLines(replies[0]), multiMailTrailer, {"-- ", "Caf\x82 na\x8bve ? Alice"});
}

INSTANTIATE_TEST_SUITE_P(Modes, MultiMailCharsets,
                         ::testing::Values(CharsetMode{"Latin1", "Latin-1", "env PENNET_REPLY_CHARSET=latin1 pennet-editor", nullptr},
                                           CharsetMode{"Cp437", "CP437", "pennet-editor", "cp437"}),
                         [](const auto& mode) { return std::string(mode.param.name); });

}  // namespace
}  // namespace mail_readers
