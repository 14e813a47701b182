// The console on a terminal, measured beside a naive busy-polling loop in the same run: the
// processor time of an idle menu loop that polls for keys and redraws an 11-character clock, the
// time from a key press to its echo on the terminal, and the bytes sent for a clock tick and for a
// full two-colour redraw.
//
//   cmake --build <build dir> --target bench && <build dir>/bench_console_bench
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/program.h"
#include "console/renderer.h"
#include "console/screen.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto idleRun = 5s;
constexpr int latencyKeys = 200;
// Letters that neither the clock nor the renderer's escape sequences ever send.
constexpr std::string_view echoLetters = "abcdefgijknoprstuvwxyz";

// --- The two loops under measurement, each the whole program of a child in a pseudo-terminal --

// The menu's loop on the console: every pass polls for a key and redraws the clock; a key is
// echoed at (3, 1), Esc as "<Esc>"; "q" or the end of the run ends it.
int consoleMenuLoop(std::chrono::seconds runFor) {
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  return console::runProgramOnHost("BENCH", 1, argv, [&](console::Services& services) {
    console::ScreenAndKeyboard& screen = services.screenAndKeyboard;
    const auto end = screen.terminal().now() + runFor;
    while (screen.terminal().now() < end) {
      // As the menu's clock does: the shown second and the wake-up come from one reading.
      const console::LocalTime now = services.system.localTime();
      screen.wakeWithin(console::timeOfDayTextChangesIn(now));
      const console::Text key = screen.pollKey();
      if (key == "q") return;
      if (!key.empty()) {
        screen.placeCursor(3, 1);
        screen.printText(key == "\x1b" ? "<Esc>" : key, console::LineEnd::none);
      }
      screen.placeCursor(1, 70);
      screen.printText(console::timeOfDayTextOf(now) + " AM", console::LineEnd::none);
    }
  });
}

std::string clockText() {
  std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S AM", std::localtime(&now));
  return text;
}

// The same loop written the naive way: a non-blocking read that never sleeps.
int naiveMenuLoop(std::chrono::seconds runFor) {
  fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  termios mode{};
  tcgetattr(STDIN_FILENO, &mode);
  cfmakeraw(&mode);
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  const auto end = Clock::now() + runFor;
  std::string shown;
  while (Clock::now() < end) {
    char key = 0;
    if (read(STDIN_FILENO, &key, 1) == 1) {
      if (key == 'q') return 0;
      std::string echo = "\x1b[3;1H" + std::string(1, key);
      [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, echo.data(), echo.size());
    }
    if (std::string now = clockText(); now != shown) {
      shown = now;
      std::string draw = "\x1b[1;70H" + now;
      [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, draw.data(), draw.size());
    }
  }
  return 0;
}

// --- A child in a pseudo-terminal -------------------------------------------------------------

class PtyChild {
 public:
  explicit PtyChild(const std::function<int()>& body) {
    winsize size{25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) _exit(body());
    started_ = Clock::now();
  }
  ~PtyChild() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void send(std::string_view bytes) { [[maybe_unused]] ssize_t written = write(master_, bytes.data(), bytes.size()); }

  // Reads what the child writes until `done` holds for the bytes read in this call, or the
  // deadline; answers cursor position requests as a terminal at the top-left would.
  bool pumpUntil(Clock::time_point deadline, const std::function<bool(std::string_view)>& done) {
    std::string fresh;
    while (Clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) continue;
      char buffer[8192];
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) return false;
      const std::string_view bytes(buffer, static_cast<std::size_t>(count));
      bytesRead_ += bytes.size();
      if (bytes.find("\x1b[6n") != std::string_view::npos) send("\x1b[1;1R");
      fresh += bytes;
      if (done(fresh)) return true;
    }
    return false;
  }

  // Waits for the end; the child's processor time over its wall time.
  double cpuShareAtEnd() {
    pumpUntil(Clock::now() + idleRun + 2s, [](std::string_view) { return false; });
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    ended_ = true;
    const double wall = std::chrono::duration<double>(Clock::now() - started_).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return cpu / wall;
  }

  std::size_t bytesRead() const { return bytesRead_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  Clock::time_point started_;
  std::size_t bytesRead_ = 0;
};

struct LoopFigures {
  double idleCpuPercent = 0;
  double idleBytesPerSecond = 0;
  double latencyP50Ms = 0;
  double latencyP99Ms = 0;
};

LoopFigures measure(const std::function<int(std::chrono::seconds)>& loop) {
  LoopFigures figures;
  {
    PtyChild idle([&] { return loop(std::chrono::duration_cast<std::chrono::seconds>(idleRun)); });
    figures.idleCpuPercent = 100.0 * idle.cpuShareAtEnd();
    figures.idleBytesPerSecond = static_cast<double>(idle.bytesRead()) / std::chrono::duration<double>(idleRun).count();
  }
  PtyChild typing([&] { return loop(60s); });
  typing.pumpUntil(Clock::now() + 1s, [](std::string_view bytes) { return bytes.find(':') != std::string_view::npos; });
  std::vector<double> latencies;
  for (int i = 0; i < latencyKeys; ++i) {
    // Let the loop settle into its idle wait, as between a user's key presses.
    typing.pumpUntil(Clock::now() + std::chrono::milliseconds(5 + i % 15), [](std::string_view) { return false; });
    const char letter = echoLetters[static_cast<std::size_t>(i) % echoLetters.size()];
    const auto pressed = Clock::now();
    typing.send(std::string(1, letter));
    if (typing.pumpUntil(pressed + 1s, [&](std::string_view bytes) { return bytes.find(letter) != std::string_view::npos; })) {
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
    }
  }
  typing.send("q");
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    figures.latencyP50Ms = latencies[latencies.size() / 2];
    figures.latencyP99Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
  if (latencies.size() != latencyKeys) std::printf("  (%zu of %d keys never showed)\n", latencyKeys - latencies.size(), latencyKeys);
  return figures;
}

// A lone Esc, as a person presses it: the time until the console has taken it as Esc (it waits
// whether the rest of a key's sequence follows), median and 99th percentile.
std::pair<double, double> loneEscapeLatency() {
  constexpr int presses = 40;
  PtyChild typing([] { return consoleMenuLoop(60s); });
  typing.pumpUntil(Clock::now() + 1s, [](std::string_view bytes) { return bytes.find(':') != std::string_view::npos; });
  std::vector<double> latencies;
  for (int i = 0; i < presses; ++i) {
    typing.pumpUntil(Clock::now() + std::chrono::milliseconds(60 + i % 40), [](std::string_view) { return false; });
    const auto pressed = Clock::now();
    typing.send("\x1b");
    if (typing.pumpUntil(pressed + 1s, [](std::string_view bytes) { return bytes.find('<') != std::string_view::npos; })) {
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
    }
    typing.send("x");  // over the "<", so that the next Esc draws it anew
    typing.pumpUntil(Clock::now() + 1s, [](std::string_view bytes) { return bytes.find('x') != std::string_view::npos; });
  }
  typing.send("q");
  if (latencies.empty()) return {0, 0};
  std::sort(latencies.begin(), latencies.end());
  return {latencies[latencies.size() / 2], latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)]};
}

// --- Bytes of the renderer --------------------------------------------------------------------

std::size_t bytesForOneClockTick() {
  console::Screen screen;
  console::Renderer renderer;
  screen.clearScreen();
  screen.placeCursor(1, 70);
  screen.printText("12:34:56 AM", console::LineEnd::none);
  renderer.render(screen, {});
  screen.placeCursor(1, 70);
  screen.printText("12:34:57 AM", console::LineEnd::none);
  return renderer.render(screen, {}).size();
}

std::size_t bytesForFullTwoColourRedraw() {
  console::Screen screen;
  console::Renderer renderer;
  screen.resetTextWindow();
  screen.setColours(15, 1);
  screen.clearScreen();
  for (int row = 1; row <= console::screenRows; ++row) {
    screen.setColours(row % 2 == 0 ? 14 : 15, 1);
    screen.placeCursor(row, 1);
    screen.printText(std::string(row == console::screenRows ? 79 : 80, static_cast<char>('A' + row)), console::LineEnd::none);
  }
  return renderer.render(screen, {}).size();
}

void printRow(const char* what, double console, double naive, const char* unit, const char* goal) {
  std::printf("  %-34s %10.2f %10.2f  %-4s %s\n", what, console, naive, unit, goal);
}

}  // namespace

int main() {
  std::printf("console benchmark (a pseudo-terminal of 80x25; goals for the console's loop)\n");
  std::printf("  %-34s %10s %10s\n", "", "console", "naive");
  const LoopFigures ours = measure(consoleMenuLoop);
  const LoopFigures naive = measure(naiveMenuLoop);
  printRow("idle loop, processor of one core", ours.idleCpuPercent, naive.idleCpuPercent, "%", "goal < 1");
  printRow("idle loop, bytes sent per second", ours.idleBytesPerSecond, naive.idleBytesPerSecond, "B", "");
  printRow("key to screen, median", ours.latencyP50Ms, naive.latencyP50Ms, "ms", "");
  printRow("key to screen, 99th percentile", ours.latencyP99Ms, naive.latencyP99Ms, "ms", "goal < 5");
  const auto [escapeMedian, escape99] = loneEscapeLatency();
  std::printf("  %-34s %10.2f %10s  %-4s %s\n", "lone Esc to screen, median", escapeMedian, "", "ms", "");
  std::printf("  %-34s %10.2f %10s  %-4s %s\n", "lone Esc to screen, 99th percentile", escape99, "", "ms", "goal < 50");
  std::printf("  %-34s %10zu %10s  %-4s %s\n", "bytes for one clock tick", bytesForOneClockTick(), "", "B", "goal < 40");
  std::printf("  %-34s %10zu %10s  %-4s %s\n", "bytes for a full two-colour redraw", bytesForFullTwoColourRedraw(), "", "B",
              "goal < 6144");
  return 0;
}
