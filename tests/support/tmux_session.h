// A program under test inside tmux, a real terminal multiplexer, to see it through tmux's
// terminal type and key encodings. Each session runs its own tmux server on a private socket
// (in its own temporary directory, with no configuration file) and kills only that server.
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/child_process.h"
#include "harness/program_run.h"
#include "harness/temp_dir.h"

namespace testing_support {

struct TmuxOptions {
  std::vector<std::string> argv{};  // run as given, without a shell in between
  std::string workingDirectory{};   // empty: the test's own
  Environment environment{};        // merged over baseEnvironment(); tmux sets TERM itself
  int rows = 25;
  int columns = 80;
};

class TmuxSession {
 public:
  // Whether tmux can be run at all, for GTEST_SKIP.
  static bool available();

  // Starts the server and the program in a detached session of the given size; the pane stays
  // after the program ends so its last screen and exit status can be read.
  explicit TmuxSession(const TmuxOptions& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  void sendLiteral(std::string_view text);                    // send-keys -l
  void sendKeys(std::initializer_list<std::string_view> names);  // send-keys Enter F1 Escape ...
  // The window's new size; tmux sends SIGWINCH to the pane's foreground job, as a terminal does.
  void resize(int rows, int columns);

  // The pane's rows as text (capture-pane -p); withColours keeps the SGR sequences (-e).
  std::string capture(bool withColours = false) const;
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The exit status, or 128 + the signal, once the program has ended; nullopt at the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  ProgramResult tmux(std::vector<std::string> arguments) const;
  std::string statusFile() const;

  TempDir socketDirectory_{"/tmp"};  // short enough for the socket's name, whatever TMPDIR is
  std::string socketName_;
  Environment environment_;
};

}  // namespace testing_support
