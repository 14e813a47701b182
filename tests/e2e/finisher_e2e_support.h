// The real pennet for end-to-end tests: a directory set up like PENNET's own, and runs through
// pipes (scripted mode) with the keys as standard input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <map>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/temp_dir.h"

namespace pennet_e2e {

struct ScriptedRun {
  int exitCode = -1;  // -1 when the program had to be killed at the timeout
  std::string out;
  std::string err;
};

// Runs argv in the directory with `keys` as standard input and both outputs captured.
inline ScriptedRun runScripted(const std::filesystem::path& directory, const std::vector<std::string>& argv,
                               const std::string& keys, const testing_support::Environment& environment = {}) {
  const auto result = testing_support::runProgram(
      {.argv = argv, .workingDirectory = directory.string(), .environment = environment, .input = keys});
  return {result.status.value_or(-1), result.output, result.errors};
}

// Holds the lock that signers of a reply take, as another program signing it would: a write lock
// over the whole file for this descriptor alone. The descriptor, or -1; closing it lets go.
inline int holdReplyLock(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

enum class WallClock { runs, standsStill };

// A command prefix that starts a program with its wall clock at the given local time
// ("2026-12-22 13:07:00"), running on from there or standing still; the monotonic clock is left
// alone so that key timing is unchanged. libfaketime is preloaded directly, with an offset from
// now: the faketime command keeps shared memory named after its process number, which a run killed
// at its timeout leaves behind for a later process of the same number to fail on.
inline std::vector<std::string> clockAt(const std::string& dateAndTime, WallClock clock = WallClock::runs) {
  std::string fake = dateAndTime;
  if (clock == WallClock::runs) {
    std::tm local{};
    std::istringstream(dateAndTime) >> std::get_time(&local, "%Y-%m-%d %H:%M:%S");
    local.tm_isdst = -1;
    fake = std::to_string(static_cast<long long>(std::mktime(&local) - std::time(nullptr)));
    if (fake.front() != '-') fake.insert(0, "+");
  }
  return {"env", "LD_PRELOAD=" FAKETIME_LIBRARY, "FAKETIME_DONT_FAKE_MONOTONIC=1", "FAKETIME=" + fake};
}

// The program's clock starts at 13:07:00 on 22 December 2026.
inline std::vector<std::string> frozenClock() { return clockAt("2026-12-22 13:07:00"); }

// The environment for a program under faketime, which preloads its library: a sanitizer build must
// then not insist on coming first in the library list.
inline testing_support::Environment fakeTimeEnvironment(testing_support::Environment environment = {}) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string given = sanitizer ? sanitizer : "";
  environment["ASAN_OPTIONS"] = given + (given.empty() ? "" : ":") + "verify_asan_link_order=0";
  return environment;
}

// A fake program, written as a shell script, that the tests can name as a spell checker or shell.
inline void writeScript(const testing_support::TempDir& dir, const std::string& name, const std::string& body) {
  dir.write(name, "#!/bin/sh\n" + body);
  std::filesystem::permissions(dir.file(name), std::filesystem::perms::owner_all);
}

// How often each system call stands in a log of strace -f (a process number, then the call).
inline std::map<std::string, int> callsInStraceLog(const std::string& log) {
  std::map<std::string, int> calls;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string pid, call;
    words >> pid;
    std::getline(words, call, '(');
    call.erase(0, call.find_first_not_of(' '));
    if (!call.empty() && call.find(' ') == std::string::npos) ++calls[call];
  }
  return calls;
}

// The tag alone: every stamp field switched off.
inline const std::string bareStamp = "*Pennet 2.0 * ";

}  // namespace pennet_e2e
