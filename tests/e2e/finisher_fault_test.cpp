// The signature road of the real pennet under injected system call failures (strace's fault
// injection, limited to the calls on the reply, its kept bytes and the signature file): whatever
// call fails, once or from then on, the reply is afterwards exactly as it was or exactly signed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/e2e/finisher_e2e_support.h"

namespace pennet_e2e {
namespace {

const char* const strace = "/usr/bin/strace";

struct ReplyKind {
  const char* name;
  std::string original;
  std::string finished;
};

const std::vector<ReplyKind> replyKinds = {
    {"line feeds", "Hello Bob,\n", "Hello Bob,\n-- \nAlice\n" + bareStamp + "\n"},
    {"no last line end", "Hello Bob,", "Hello Bob,\n-- \nAlice\n" + bareStamp + "\n"},
    {"end-of-file mark and padding", std::string("Hello Bob,\r\n\x1a\0\0", 15),
     "Hello Bob,\r\n-- \r\nAlice\r\n" + bareStamp + "\r\n"},
};

class FaultMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(strace)) GTEST_SKIP() << "strace is not installed";
    dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir.write("PENNET.003", "-- \nAlice\n");
  }

  // pennet signs reply.txt with signature 3 under strace; `inject` is an -e inject=... rule or empty.
  ScriptedRun signUnderStrace(const std::string& inject, const std::string& log = "/dev/null") {
    std::vector<std::string> argv = {strace, "-f", "-qq", "-o", log};
    for (const char* name : {"reply.txt", "reply.txt.pennet-saved", "PENNET.003"}) {
      argv.push_back("-P");
      argv.push_back(dir.file(name).string());
    }
    if (!inject.empty()) argv.insert(argv.end(), {"-e", "inject=" + inject});
    argv.push_back(PENNET_BINARY);
    argv.push_back("reply.txt");
    return runScripted(dir.path(), argv, "3");
  }

  // How often each system call is made on those files in an undisturbed run.
  std::map<std::string, int> callsOfACleanRun() {
    const std::string log = dir.file("calls.log").string();
    EXPECT_EQ(signUnderStrace("", log).exitCode, 0);
    std::map<std::string, int> calls;
    std::istringstream lines(dir.read("calls.log"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string pid, call;
      words >> pid;
      std::getline(words, call, '(');
      call.erase(0, call.find_first_not_of(' '));
      if (!call.empty() && call.find(' ') == std::string::npos) ++calls[call];
    }
    std::filesystem::remove(dir.file("calls.log"));
    return calls;
  }

  testing_support::TempDir dir;
};

TEST_F(FaultMatrix, EveryFailingCallLeavesTheReplyAsItWasOrSigned) {
  for (const ReplyKind& kind : replyKinds) {
    dir.write("reply.txt", kind.original);
    const std::map<std::string, int> calls = callsOfACleanRun();
    ASSERT_EQ(dir.read("reply.txt"), kind.finished) << kind.name;
    ASSERT_GE(calls.size(), 5u) << "strace saw too little of the road";
    for (const auto& [call, count] : calls) {
      for (const char* errorName : {"ENOSPC", "EIO", "EACCES", "EINTR"}) {
        for (int n = 1; n <= count; ++n) {
          for (const char* from : {"", "+"}) {
            const std::string inject = call + ":error=" + errorName + ":when=" + std::to_string(n) + from;
            SCOPED_TRACE(std::string(kind.name) + ", " + inject);
            dir.write("reply.txt", kind.original);
            std::filesystem::remove(dir.file("reply.txt.pennet-saved"));
            const ScriptedRun run = signUnderStrace(inject);
            const std::string reply = dir.read("reply.txt");
            ASSERT_TRUE(reply == kind.original || reply == kind.finished) << run.err;
            if (run.exitCode == 0) {
              EXPECT_EQ(reply, kind.finished);
              EXPECT_EQ(run.err, "");
            } else {
              ASSERT_EQ(run.exitCode, 255) << run.err;
              EXPECT_NE(run.err.find(" in module PENNET   at address 000"), std::string::npos) << run.err;
              // A failure reported is never a reply signed behind the report's back.
              EXPECT_EQ(reply, kind.original) << run.err;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pennet_e2e
