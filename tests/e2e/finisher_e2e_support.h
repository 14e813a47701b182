// The real pennet for end-to-end tests: a directory set up like PENNET's own, and runs through
// pipes (scripted mode) with the keys as standard input.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace pennet_e2e {

struct ScriptedRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs argv in the directory with `keys` as standard input and both outputs captured in files.
inline ScriptedRun runScripted(const std::filesystem::path& directory, const std::vector<std::string>& argv,
                               const std::string& keys, const testing_support::Environment& environment = {}) {
  testing_support::TempDir io;
  io.write("in", keys);
  const std::string in = io.file("in"), out = io.file("out"), err = io.file("err");
  testing_support::ExecImage image(argv, environment, directory.string());
  const pid_t pid = fork();
  if (pid == 0) {
    const int inFd = open(in.c_str(), O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inFd < 0 || outFd < 0 || errFd < 0) _exit(125);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    image.execInChild();
  }
  ScriptedRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  run.exitCode = testing_support::decodeWaitStatus(status);
  run.out = io.read("out");
  run.err = io.read("err");
  return run;
}

// A fake program, written as a shell script, that the tests can name as a spell checker or shell.
inline void writeScript(const testing_support::TempDir& dir, const std::string& name, const std::string& body) {
  dir.write(name, "#!/bin/sh\n" + body);
  std::filesystem::permissions(dir.file(name), std::filesystem::perms::owner_all);
}

// The tag alone: every stamp field switched off.
inline const std::string bareStamp = "*Pennet 2.0 * ";

}  // namespace pennet_e2e
