// What the mail-reader tests share: the installed programs, a user's home set up with
// `pennet-editor --setup` as the manual says, a scripted editor that writes the user's words, and
// the check of a sent reply's lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/temp_dir.h"

namespace mail_readers {

inline const std::string installedBin = INSTALLED_PREFIX "/bin";

// The words the scripted editor adds to the reply, and the signature key the tests press.
inline const std::string userWords = "Thanks, Bob - see you at the meeting.\nAlice\n";
inline constexpr const char* signatureKey = "3";

// Every line of a text ended by "\n", without the line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The example set-up's stamp line: "#" stands for a digit, "?" for A or P. (Matched by hand:
// std::regex trips GCC's uninitialised-use warning in the sanitizer build.)
inline bool isStampLine(const std::string& line) {
  static const std::string pattern = "*Pennet 2.0 * Finished on ##-##-#### at ##:## ?M - signed by Pennet";
  if (line.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char want = pattern[i], got = line[i];
    const bool fits = want == '#' ? (got >= '0' && got <= '9') : want == '?' ? (got == 'A' || got == 'P') : got == want;
    if (!fits) return false;
  }
  return true;
}

class MailReaderTest : public ::testing::Test {
 protected:
  // The user's home (HOME for the mail reader and the wrapper), set up by the installed wrapper.
  void setUpPennet(const testing_support::TempDir& home) {
    const auto result = testing_support::runProgram(
        {.argv = {installedBin + "/pennet-editor", "--setup"}, .environment = environment(home)});
    ASSERT_EQ(result.status, 0) << result.errors;
    pennetHome = home.file(".config/pennet").string();
  }

  // The environment of the mail reader: the installed programs on the PATH and the scripted
  // editor as the user's own. The editor runs its action (a shell text in which $reply is the
  // reply; at first: append the user's words) and keeps a copy of the reply as it left it.
  testing_support::Environment environment(const testing_support::TempDir& home) {
    if (!tools.exists("editor")) {
      tools.write("words", userWords);
      if (!tools.exists("action")) setEditorAction("cat \"" + tools.file("words").string() + "\" >>\"$reply\"");
      tools.write("editor", "#!/bin/sh\neval \"reply=\\${$#}\"\n. \"" + tools.file("action").string() +
                                "\"\ncp \"$reply\" \"" + tools.file("edited").string() + "\"\n");
      std::filesystem::permissions(tools.file("editor"), std::filesystem::perms::owner_all);
    }
    return {{"HOME", home.path().string()},
            {"PATH", installedBin + ":/usr/bin:/bin"},
            {"EDITOR", tools.file("editor").string()},
            {"VISUAL", ""}};
  }
  // What the scripted editor does from its next run on.
  void setEditorAction(const std::string& action) { tools.write("action", action + "\n"); }

  // The sent lines hold the reply as the editor left it, then the signature's lines (as the
  // signature file has them, unless given) and one stamp line, each whole and once, then nothing
  // but the mail reader's own `trailer` lines.
  void expectSignedOnce(const std::vector<std::string>& sent, const std::vector<std::string>& trailer,
                        std::vector<std::string> signatureAsSent = {}) {
    std::vector<std::string> expected = linesOf(tools.read("edited"));
    if (signatureAsSent.empty()) {
      for (const std::string& line : linesOf(testing_support::readFileBytes(pennetHome + "/PENNET.00" + signatureKey))) {
        signatureAsSent.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
      }
    }
    expected.insert(expected.end(), signatureAsSent.begin(), signatureAsSent.end());
    ASSERT_GT(sent.size(), expected.size()) << "no stamp line";
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_TRUE(isStampLine(sent[expected.size()])) << sent[expected.size()];
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(expected.size()) + 1, sent.end()), trailer);
  }

  // Line 1 of the user's PENNET.CFG names the installed pennet-spell in front of a checker
  // stand-in, which keeps what it was shown in "shown" and corrects "meeting" to "Meeting".
  void useCheckerStandIn() {
    tools.write("checker", "#!/bin/sh\neval \"copy=\\${$#}\"\ncp \"$copy\" \"" + tools.file("shown").string() +
                               "\"\nsed -i 's/meeting/Meeting/' \"$copy\"\n");
    std::filesystem::permissions(tools.file("checker"), std::filesystem::perms::owner_all);
    const std::string configuration = testing_support::readFileBytes(pennetHome + "/PENNET.CFG");
    testing_support::writeFileBytes(pennetHome + "/PENNET.CFG", "pennet-spell '" + tools.file("checker").string() + "'" +
                                                                    configuration.substr(configuration.find('\n')));
  }
  // The checker was shown the reply exactly as the editor left it, and the sent lines hold that
  // corrected, then the signature and the stamp line byte for byte.
  void expectCheckedOnlyTheUsersWords(const std::vector<std::string>& sent, const std::vector<std::string>& trailer) {
    const std::string edited = tools.read("edited");
    EXPECT_EQ(tools.read("shown"), edited) << "the checker saw more or less than the user's words";
    std::string corrected = edited;
    corrected.replace(corrected.find("meeting"), 7, "Meeting");
    tools.write("edited", corrected);
    expectSignedOnce(sent, trailer);
  }

  // The lines that are stamp lines.
  static long stampLines(const std::vector<std::string>& sent) { return std::count_if(sent.begin(), sent.end(), isStampLine); }

  testing_support::TempDir tools;
  std::string pennetHome;
};

}  // namespace mail_readers
