#include "console/posix/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "console/host.h"

#include "console/posix/directories.h"
#include "console/run_time_error.h"

extern char** environ;

namespace console {
namespace {

// Signals a child gets at their defaults whatever this program does with them.
constexpr int childDefaultSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU};

// True when the environment entry ("NAME=value") sets the name.
bool setsName(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

// This program's environment without the entries that `added` replaces, then those.
std::vector<std::string> childEnvironment(const ChildEnvironment& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const bool replaced =
        std::any_of(added.begin(), added.end(), [&](const auto& setting) { return setsName(text, setting.first); });
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : added) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointersTo(const std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(char* const* argv, char** environment, const char* directory, int reportFd) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signal : childDefaultSignals) sigaction(signal, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  environ = environment;
  if (directory == nullptr || chdir(directory) == 0) execvp(argv[0], argv);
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

// The child's exit status as the shell gives it: 128 and the signal's number for a signal.
int waitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;  // already reaped: nothing is known against it
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// How a child ran: the errno that kept it from starting, else its exit status.
struct ChildEnd {
  int startFailure = 0;
  int status = 0;
};

// Runs the program in the directory (none: this one), with the settings added to its
// environment, and waits for it.
ChildEnd runAndWaitFor(const std::vector<std::string>& argv, const char* directory, const ChildEnvironment& added = {}) {
  if (argv.empty()) return {ENOENT};
  const std::vector<char*> pointers = pointersTo(argv);
  const std::vector<std::string> environment = childEnvironment(added);
  std::vector<char*> environmentPointers = pointersTo(environment);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {errno};
  ChildWait wait;
  pid_t child = fork();
  if (child == 0) execChild(pointers.data(), environmentPointers.data(), directory, report[1]);
  int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return {forkError};
  }
  int err = execFailure(report[0]);
  close(report[0]);
  const int status = waitFor(child);
  return {err, status};
}

// A POSIX shell's default field splitting: blanks, tabs and line ends separate words.
std::vector<std::string> wordsOf(const std::string& command) {
  std::vector<std::string> words;
  constexpr std::string_view separators = " \t\n";
  for (std::size_t start = command.find_first_not_of(separators); start != std::string::npos;) {
    const std::size_t end = command.find_first_of(separators, start);
    words.push_back(command.substr(start, end - start));
    start = command.find_first_not_of(separators, end);
  }
  return words;
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

std::vector<std::string> PosixPlatform::arguments() { return arguments_; }

std::string PosixPlatform::workingDirectory() {
  std::string buffer(PATH_MAX, '\0');
  while (!getcwd(buffer.data(), buffer.size())) {
    // A directory that was removed under the program, or that cannot be named, cannot be read.
    if (errno != ERANGE) raiseRunTimeError(host::errorOfErrno(errno, true), address::currentDirectory);
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

std::optional<std::string> PosixPlatform::environmentValue(std::string_view name) {
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    if (setsName(text, name)) return std::string(text.substr(name.size() + 1));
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

ChildOutcome PosixPlatform::runChild(const std::vector<std::string>& argv, const ChildEnvironment& added) {
  const ChildEnd end = runAndWaitFor(argv, nullptr, added);
  if (end.startFailure == 0) return end.status == 0 ? ChildOutcome::succeeded : ChildOutcome::failed;
  if (end.startFailure == E2BIG) return ChildOutcome::commandTooLong;
  return end.startFailure == ENOMEM || end.startFailure == EAGAIN ? ChildOutcome::outOfMemory : ChildOutcome::cannotStart;
}

std::optional<int> host::runAndWait(const std::vector<std::string>& argv, const std::string& directory) {
  const ChildEnd end = runAndWaitFor(argv, directory.empty() ? nullptr : directory.c_str());
  if (end.startFailure != 0) return std::nullopt;
  return end.status;
}

// The setting is split into words, without globbing, as the wrapper's users have always had it.
std::optional<int> host::runEditorAndWait(const std::string& editor, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = wordsOf(editor);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runAndWait(argv, "");
}

}  // namespace console
