/*
 * Runs shell programs in real tmux sessions and checks the round trip through them: screen text
 * and colours, keys, exit status, and the separation of two sessions. The tests skip themselves
 * where tmux cannot be run.
 */
#include "tests/support/tmux_session.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {
namespace {

TEST(TmuxSession, ShowsTheProgramTakesKeysAndReportsItsEnd) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  // The script ends with ";", as does the text "a;" sent below, because tmux would take an
  // unescaped one as its command separator.
  TmuxSession session({.argv = {"/bin/sh", "-c",
                                "stty raw -echo; printf 'ready\\033[31m!'; "
                                "head -c 6 | od -An -tx1; head -c 1 >/dev/null; exit 5;"}});
  ASSERT_TRUE(session.waitForText("ready!")) << session.capture();
  EXPECT_NE(session.capture(true).find("\x1b[31m!"), std::string::npos);
  session.sendLiteral("a;");
  session.sendKeys({"Enter", "F1"});
  // "a;" gives 61 3b, Enter 0d and F1 1b 4f 50.
  ASSERT_TRUE(session.waitForText("61 3b 0d 1b 4f 50")) << session.capture();
  session.sendLiteral("x");
  EXPECT_EQ(session.waitForExit(), 5);
}

TEST(TmuxSession, EachSessionHasItsOwnServer) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession first({.argv = {"/bin/sh", "-c", "printf first; exec sleep 30"}});
  TmuxSession second({.argv = {"/bin/sh", "-c", "printf second; exec sleep 30"}});
  ASSERT_TRUE(first.waitForText("first"));
  ASSERT_TRUE(second.waitForText("second"));
  EXPECT_EQ(first.capture().find("second"), std::string::npos);
}

}  // namespace
}  // namespace testing_support
