#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr const char* kTarget = "main";

std::string uniqueSocketName() {
  static std::atomic<int> counter{0};
  return "pennet-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// tmux takes an argument's final ";" as a command separator unless it is escaped.
std::string escapedArgument(std::string argument) {
  if (argument.ends_with(';')) argument.insert(argument.size() - 1, "\\");
  return argument;
}

// Runs `attempt` until it yields a value or the timeout passes, pausing briefly between tries:
// tmux offers no way to wait for a screen change, so it is asked again.
template <typename Attempt>
auto retryUntil(std::chrono::milliseconds timeout, Attempt attempt) -> decltype(attempt()) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (auto value = attempt()) return value;
    if (Clock::now() >= deadline) return {};
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

bool TmuxSession::available() {
  return runProgram({.argv = {"tmux", "-V"}}).status == 0;
}

TmuxSession::TmuxSession(const TmuxOptions& options) : socketName_(uniqueSocketName()) {
  environment_ = options.environment;
  environment_["TMUX_TMPDIR"] = socketDirectory_.path().string();
  std::vector<std::string> command = {
      "start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";",
      "new-session", "-d", "-s", kTarget,
      "-x", std::to_string(options.columns), "-y", std::to_string(options.rows)};
  if (!options.workingDirectory.empty()) {
    command.insert(command.end(), {"-c", options.workingDirectory});
  }
  // tmux does not always learn a pane's exit status, so a small shell records it beside the
  // socket: written to a side file and renamed, so it is never read half-written.
  command.insert(command.end(), {"--", "/bin/sh", "-c", R"("$@"; echo $? >"$0.new"; mv "$0.new" "$0")",
                                 statusFile()});
  for (const auto& argument : options.argv) command.push_back(escapedArgument(argument));
  const ProgramResult started = tmux(command);
  if (started.status != 0) {
    tmux({"kill-server"});
    throw std::runtime_error("tmux did not start: " + started.errors);
  }
}

TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

void TmuxSession::sendLiteral(std::string_view text) {
  tmux({"send-keys", "-t", kTarget, "-l", "--", escapedArgument(std::string(text))});
}

void TmuxSession::sendKeys(std::initializer_list<std::string_view> names) {
  std::vector<std::string> command = {"send-keys", "-t", kTarget};
  for (auto name : names) command.emplace_back(name);
  tmux(command);
}

void TmuxSession::resize(int rows, int columns) {
  tmux({"resize-window", "-t", kTarget, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::capture(bool withColours) const {
  std::vector<std::string> command = {"capture-pane", "-p", "-t", kTarget};
  if (withColours) command.push_back("-e");
  return tmux(command).output;
}

bool TmuxSession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return retryUntil(timeout, [&] { return capture().find(text) != std::string::npos; });
}

std::optional<int> TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  return retryUntil(timeout, [&]() -> std::optional<int> {
    std::ifstream file(statusFile());
    int status = 0;
    if (file >> status) return status;
    return std::nullopt;
  });
}

std::string TmuxSession::statusFile() const {
  return (socketDirectory_.path() / "exit-status").string();
}

ProgramResult TmuxSession::tmux(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"tmux", "-L", socketName_, "-f", "/dev/null"});
  return runProgram({.argv = std::move(arguments), .environment = environment_});
}

}  // namespace testing_support
