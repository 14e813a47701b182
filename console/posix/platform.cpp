#include "console/posix/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace console {
namespace {

// Signals a child gets at their defaults whatever this program does with them.
constexpr int childDefaultSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU};

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(char* const* argv, int reportFd) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signal : childDefaultSignals) sigaction(signal, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvp(argv[0], argv);
  int err = errno;
  (void)!write(reportFd, &err, sizeof err);
  _exit(127);
}

// Ignores SIGINT and SIGQUIT and holds SIGCHLD back while a child runs, as system(3) does.
class ChildWait {
 public:
  ChildWait() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &oldMask_);
  }
  ~ChildWait() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
  }
  ChildWait(const ChildWait&) = delete;
  ChildWait& operator=(const ChildWait&) = delete;

 private:
  struct sigaction oldInt_ {}, oldQuit_ {};
  sigset_t oldMask_{};
};

// The errno with which the child's exec failed, or 0 when it ran.
int execFailure(int reportFd) {
  int err = 0;
  while (true) {
    ssize_t n = read(reportFd, &err, sizeof err);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(sizeof err) ? err : 0;
  }
}

// True when the child ended with status 0.
bool waitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return true;  // already reaped: nothing is known against it
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

std::vector<std::string> PosixPlatform::arguments() { return arguments_; }

std::string PosixPlatform::workingDirectory() {
  std::string buffer(PATH_MAX, '\0');
  while (!getcwd(buffer.data(), buffer.size())) {
    // A directory that was removed or cannot be named: the root stands in for it.
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

std::optional<std::string> PosixPlatform::environmentValue(std::string_view name) {
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text = *entry;
    if (text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == '=') {
      return std::string(text.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

LocalTime PosixPlatform::localTime() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  tm parts {};
  localtime_r(&now.tv_sec, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
          static_cast<int>(now.tv_nsec / 10'000'000)};
}

ChildStart PosixPlatform::runChild(const std::vector<std::string>& argv) {
  if (argv.empty()) return ChildStart::cannotStart;
  std::vector<char*> pointers;
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return ChildStart::cannotStart;
  ChildWait wait;
  pid_t child = fork();
  if (child == 0) execChild(pointers.data(), report[1]);
  int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return forkError == EAGAIN || forkError == ENOMEM ? ChildStart::outOfMemory : ChildStart::cannotStart;
  }
  int err = execFailure(report[0]);
  close(report[0]);
  const bool succeeded = waitFor(child);
  if (err == 0) return succeeded ? ChildStart::ran : ChildStart::failed;
  return err == ENOMEM ? ChildStart::outOfMemory : ChildStart::cannotStart;
}

}  // namespace console
