// A program under test in a pseudo-terminal whose output a real terminal emulator (libvterm)
// parses, so tests read the screen as a user would see it: characters, PC colours, blink, the
// cursor and the window title. The emulator answers the program's queries (cursor position
// reports, device attributes) through the pseudo-terminal like a real terminal.
//
//   PtySession session({.argv = {PENNET_BINARY, "reply.msg"}, .workingDirectory = dir.path()});
//   ASSERT_TRUE(session.waitForText(3, "Signature")) << session.screenText();
//   session.send(keys::f1);
//   EXPECT_EQ(session.waitForExit(), 0);
//
// Nothing here sleeps for a fixed time: every wait polls the terminal and returns as soon as its
// condition holds, the program ends, or the timeout passes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/child_process.h"
#include "harness/pc_palette.h"

namespace testing_support {

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kDefaultTimeout = 5s;

struct PtyOptions {
  std::vector<std::string> argv{};
  std::string workingDirectory{};  // empty: the test's own
  Environment environment{};       // merged over baseEnvironment()
  int rows = 25;
  int columns = 80;
  bool answersQueries = true;  // false: a terminal that never answers (the test may answer itself)
};

// A colour as the program chose it: the terminal's default, an entry of the terminal's palette
// (0-15 its own 16 colours, 16-255 the fixed 256-colour part), or a direct 24-bit colour.
struct ColourChoice {
  enum Kind { terminalDefault, indexed, direct } kind = terminalDefault;
  int index = 0;
  Rgb rgb{};
};

// One screen cell as the emulator shows it. Colours are PC colour numbers: foreground 0-15,
// background 0-7 (8-15 when the program asked for a bright background); -1 is the terminal's
// default colour and -2 a colour outside the 16 PC colours. A 256-colour entry counts as the PC
// colour it is nearest to.
struct CellView {
  char32_t character = U' ';
  int foreground = -1;
  int background = -1;
  ColourChoice foregroundChoice{};
  ColourChoice backgroundChoice{};
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

inline constexpr int kDefaultColour = -1;
inline constexpr int kNotAPcColour = -2;

// The PC colour number of a colour choice, as CellView counts it.
int pcColour(const ColourChoice& choice);

class PtySession {
 public:
  // Starts argv[0] with the pseudo-terminal as its controlling terminal, standard input, output
  // and error. Throws std::runtime_error when no pseudo-terminal can be had.
  explicit PtySession(const PtyOptions& options);
  // Kills the program and its process group (SIGKILL) unless it has ended, and reaps it.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Bytes as typed on the keyboard, written in one piece when the terminal takes them.
  void send(std::string_view bytes);
  void resize(int rows, int columns);  // the kernel sends SIGWINCH to the program
  void signal(int signalNumber);       // to the program itself, if it still runs

  // Each wait feeds the program's output to the emulator while it waits, and returns false
  // at the timeout, or at once when the program has ended and the condition cannot come true.
  bool waitFor(const std::function<bool(const PtySession&)>& condition,
               std::chrono::milliseconds timeout = kDefaultTimeout);
  bool waitForText(int row, std::string_view text,
                   std::chrono::milliseconds timeout = kDefaultTimeout);
  bool waitForScreenText(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // The exit status (or 128 + the signal that ended it) once the program has ended and all its
  // output is on the screen; nullopt at the timeout, the program still running.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  // Feeds whatever output is already there to the emulator without waiting.
  void update();

  // The screen, 1-based rows and columns. Text is UTF-8.
  int rows() const;
  int columns() const;
  std::string rowText(int row) const;  // without trailing blanks
  // Rows 1 to the last one holding a non-blank character, each without trailing blanks and
  // followed by "\n": the same form as a program's final screen written to a pipe.
  std::string screenText() const;
  CellView cell(int row, int column) const;
  std::pair<int, int> cursor() const;  // {row, column}
  // What text written next would look like (the terminal's current SGR state); no character.
  CellView pen() const;
  bool cursorVisible() const;
  std::string title() const;  // set by OSC 0 or OSC 2
  int bells() const;

  const std::string& output() const;  // every byte the program wrote
  bool outputEnded() const { return outputClosed_; }  // the program has let go of the terminal
  pid_t pid() const;
  std::optional<int> exitStatus() const;  // once seen ended by a wait
  termios terminalModes() const;          // the pseudo-terminal's current modes

 private:
  struct Emulator;
  void pump(std::chrono::milliseconds wait);
  bool readAvailable();
  void flushToProgram();
  void checkEnded();

  std::unique_ptr<Emulator> emulator_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  bool outputClosed_ = false;
  std::string output_;
  std::string toProgram_;
};

// The run-time error report drops keys typed before it asks for one, so a key is pressed again
// until the program has taken one and ended; its exit status, or nullopt when it never ended.
std::optional<int> pressKeyUntilExit(PtySession& session);

// The bytes an xterm sends for the keys tests press.
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view escape = "\x1b";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view tab = "\t";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H";
inline constexpr std::string_view end = "\x1b[F";
inline constexpr std::string_view insert = "\x1b[2~";
inline constexpr std::string_view del = "\x1b[3~";
inline constexpr std::string_view pageUp = "\x1b[5~";
inline constexpr std::string_view pageDown = "\x1b[6~";
inline constexpr std::string_view f1 = "\x1bOP";
inline constexpr std::string_view f2 = "\x1bOQ";
inline constexpr std::string_view f3 = "\x1bOR";
inline constexpr std::string_view f4 = "\x1bOS";
inline constexpr std::string_view f5 = "\x1b[15~";
inline constexpr std::string_view f6 = "\x1b[17~";
inline constexpr std::string_view f7 = "\x1b[18~";
inline constexpr std::string_view f8 = "\x1b[19~";
inline constexpr std::string_view f9 = "\x1b[20~";
inline constexpr std::string_view f10 = "\x1b[21~";
inline constexpr std::string_view f11 = "\x1b[23~";
inline constexpr std::string_view f12 = "\x1b[24~";
}  // namespace keys

}  // namespace testing_support
