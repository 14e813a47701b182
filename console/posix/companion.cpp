// What the companions beside the DOS programs need of the POSIX host: their words to the user, a
// question on the terminal, and the end signals held back over a short run of file changes.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console/host.h"
#include "console/posix/terminal_mode.h"

namespace console::host {
void print(Stream stream, std::string_view text) { writeAll(stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO, text); }

// The controlling terminal, whatever standard input and output are (the mail reader's pipes).
std::optional<std::string> askOnTerminal(std::string_view question) {
  const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (terminal < 0) return std::nullopt;
  writeAll(terminal, question);
  std::string answer;
  char c = 0;
  ssize_t n = 0;
  while ((n = ::read(terminal, &c, 1)) > 0 || (n < 0 && errno == EINTR)) {
    if (n < 0) continue;
    if (c == '\n') break;
    answer += c;
  }
  ::close(terminal);
  if (n == 0 && answer.empty()) return std::nullopt;
  return answer;
}

void deferEndSignals(bool deferred) {
  static sigset_t before;
  if (deferred) {
    sigset_t ends;
    sigemptyset(&ends);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&ends, signal);
    sigprocmask(SIG_BLOCK, &ends, &before);
  } else {
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
}

}  // namespace console::host
