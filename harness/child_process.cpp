#include "harness/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "harness/temp_dir.h"

namespace testing_support {
namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";
constexpr const char* kPassedThrough[] = {"TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// The home of every program this process starts: empty at first and the same for all of them, so
// that the user's own set-up, state folder and dictionaries neither steer a test nor take its
// leavings.
const std::string& homeOfThisRun() {
  static const TempDir home;
  static const std::string path = home.path().string();
  return path;
}

std::string findInPath(const std::string& name, const std::string& path) {
  if (name.find('/') != std::string::npos) return name;
  std::istringstream directories(path);
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const auto candidate = std::filesystem::path(directory.empty() ? "." : directory) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return name;  // exec fails and reports it in the child
}

void writeToStandardError(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  [[maybe_unused]] const auto written = write(STDERR_FILENO, text, length);
}

}  // namespace

Environment baseEnvironment() {
  Environment environment{{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"HOME", homeOfThisRun()}};
  const char* path = std::getenv("PATH");
  environment["PATH"] = path != nullptr ? path : kDefaultPath;
  for (const char* name : kPassedThrough) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

ExecImage::ExecImage(const std::vector<std::string>& argv, const Environment& overrides,
                     std::string workingDirectory)
    : workingDirectory_(std::move(workingDirectory)), arguments_(argv) {
  if (argv.empty()) throw std::invalid_argument("a program to run needs at least argv[0]");
  Environment merged = baseEnvironment();
  for (const auto& [name, value] : overrides) merged[name] = value;
  program_ = findInPath(argv.front(), merged["PATH"]);
  for (const auto& [name, value] : merged) environment_.push_back(name + "=" + value);
  for (auto& argument : arguments_) argvPointers_.push_back(argument.data());
  argvPointers_.push_back(nullptr);
  for (auto& entry : environment_) envPointers_.push_back(entry.data());
  envPointers_.push_back(nullptr);
}

void ExecImage::execInChild() const {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    sigaction(signalNumber, &defaults, nullptr);  // fails harmlessly for SIGKILL, SIGSTOP
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!workingDirectory_.empty() && chdir(workingDirectory_.c_str()) != 0) {
    writeToStandardError("cannot enter the working directory\n");
    _exit(126);
  }
  execve(program_.c_str(), argvPointers_.data(), envPointers_.data());
  writeToStandardError("cannot start ");
  writeToStandardError(program_.c_str());
  writeToStandardError("\n");
  _exit(127);
}

int decodeWaitStatus(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::optional<int> endedStatus(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
      info.si_pid != pid) {
    return std::nullopt;
  }
  return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

void killAndReap(pid_t pid) {
  // The child leads its own process group, and a zombie leader keeps the group id reserved, so
  // this reaches only what this child started.
  if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace testing_support
