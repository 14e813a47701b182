// The Windows editor wrapper's own rules: which reply was signed before, the entries of a tagline
// file, and a changed reply's time stamp that moves past the second the editor started in.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "wrapper/windows/editor_wrapper.h"

namespace {

using editor_wrapper::endsWithStampLine;
using editor_wrapper::taglineEntries;

TEST(EditorWrapper, AReplyWhoseLastLineIsAStampLineWasSignedBefore) {
  const struct {
    const char* reply;
    bool signedBefore;
  } cases[] = {
      {"Hi\r\n*Pennet 2.0 * 12-24-2026 * 10:00:00 * tag\r\n", true},
      {"Hi\n*Pennet 2.0 * ", true},
      {"*Pennet 2.0 * \r\nmore words\r\n", false},
      {"Hi\r\n*Pennet 2.0 * \r\n\r\n", false},
      {"Hi\r\n*Pennet Version 2\r\n", false},
      {"Hi\r\n*Pennet 2.0\r\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(endsWithStampLine(c.reply), c.signedBefore) << c.reply;
}

TEST(EditorWrapper, TaglineEntriesAreLinesOrTheTextsBetweenPercentLines) {
  using Entries = std::vector<std::string>;
  const struct {
    const char* file;
    Entries entries;
  } cases[] = {
      {"one\r\n\r\ntwo", {"one\r\n", "two\r\n"}},
      {"50% off\n", {"50% off\r\n"}},
      {"%\nA\n\nB\n%\r\nC\r\n%\n", {"A\r\n\r\nB\r\n", "C\r\n"}},
      {"A\n%\n%\nB\n", {"A\r\n", "B\r\n"}},
      {"", {}},
      {"\r\n\r\n", {}},
      {"%\n%\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(taglineEntries(c.file), c.entries) << c.file;
}

TEST(EditorWrapper, AChangedReplysTimeMovesPastTheSecondTheEditorStartedIn) {
  testing_support::TempDir dir;
  dir.write("reply.txt", "Hi\r\n");
  const std::int64_t started = editor_wrapper::secondsNow();
  editor_wrapper::settleTimeStamp(dir.file("reply.txt"), started);
  EXPECT_GT(editor_wrapper::modifiedSecond(dir.file("reply.txt")).value_or(0), started);
  EXPECT_EQ(dir.read("reply.txt"), "Hi\r\n");

  // A reply already stamped later keeps its time.
  const std::int64_t later = *editor_wrapper::modifiedSecond(dir.file("reply.txt"));
  editor_wrapper::settleTimeStamp(dir.file("reply.txt"), later - 10);
  EXPECT_EQ(editor_wrapper::modifiedSecond(dir.file("reply.txt")), later);
}

}  // namespace
