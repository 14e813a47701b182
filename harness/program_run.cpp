/*
 * Runs one program to its end with pipes as its three standard streams, and gathers what it writes
 * and how it ended. The exec image is built before the fork; the parent then loops: ask whether
 * the child has ended, wait on the pipes, drain both outputs, feed the input. A closed descriptor
 * becomes -1, which the loop's exit test relies on and poll skips. The child is reaped only after
 * the loop, by killAndReap, so its pid stays its own throughout.
 */
#include "harness/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe makePipe() {
  int ends[2];
  // Without close-on-exec the program would inherit the parent's ends too, and while it held a
  // copy of its own input's write end it would never see the end of that input. The copies dup2
  // makes do not carry the flag.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe2 failed: ") + std::strerror(errno));
  }
  return {ends[0], ends[1]};
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Writing to a program that has stopped reading must give EPIPE here, not end the test.
void ignoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    sigaction(SIGPIPE, nullptr, &current);
    if (current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  });
}

// Appends what can be read now to `into`; closes `fd` at the end of the stream.
void drain(int& fd, std::string& into) {
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closeFd(fd);
      return;
    }
  }
}

}  // namespace

ProgramResult runProgram(const ProgramOptions& options) {
  ignoreBrokenPipes();
  const ExecImage image(options.argv, options.environment, options.workingDirectory);
  Pipe input = makePipe(), output = makePipe(), errors = makePipe();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  if (pid == 0) {
    setsid();
    dup2(input.read, STDIN_FILENO);
    dup2(output.write, STDOUT_FILENO);
    dup2(errors.write, STDERR_FILENO);
    image.execInChild();
  }
  closeFd(input.read);
  closeFd(output.write);
  closeFd(errors.write);
  for (int fd : {input.write, output.read, errors.read}) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  ProgramResult result;
  std::size_t inputSent = 0;
  if (options.input.empty()) closeFd(input.write);
  const auto deadline = Clock::now() + options.timeout;
  for (;;) {
    result.status = endedStatus(pid);
    // The program's end alone is not enough, as the pipes may still hold its last bytes. If
    // something it started keeps an output pipe open, the loop runs on to the deadline and the
    // status is dropped.
    if (result.status && output.read < 0 && errors.read < 0) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds(0)) {
      result.status.reset();
      break;
    }
    std::array<pollfd, 3> watched = {{{output.read, POLLIN, 0},
                                      {errors.read, POLLIN, 0},
                                      {input.write, POLLOUT, 0}}};
    // With both outputs closed only the program's end is awaited: look again in a millisecond.
    const bool outputsOpen = output.read >= 0 || errors.read >= 0;
    // At most 20 ms at a time, so that endedStatus is asked again soon though no pipe stirs: with
    // 3000 ms left it waits 20, with 7 left it waits 7.
    poll(watched.data(), watched.size(),
         outputsOpen || input.write >= 0 ? static_cast<int>(std::min<long>(left.count(), 20)) : 1);
    if (output.read >= 0) drain(output.read, result.output);
    if (errors.read >= 0) drain(errors.read, result.errors);
    if (input.write >= 0 && (watched[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t written = write(input.write, options.input.data() + inputSent,
                                    options.input.size() - inputSent);
      if (written > 0) inputSent += static_cast<std::size_t>(written);
      if ((written < 0 && errno != EAGAIN && errno != EINTR) ||
          inputSent == options.input.size()) {
        closeFd(input.write);  // all sent, or the program stopped reading (EPIPE)
      }
    }
  }
  closeFd(input.write);
  closeFd(output.read);
  closeFd(errors.read);
  killAndReap(pid);
  return result;
}

}  // namespace testing_support
