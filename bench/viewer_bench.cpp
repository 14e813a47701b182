// How fast the list viewer opens and pages, and what the menu clock costs, measured on the real
// pennet in an 80x25 pseudo-terminal read by libvterm, with less on the same files in the same run.
//
//   build/bench_viewer_bench            (after: cmake --build build --target bench)
//
// The viewer's first page is timed from the F1 key (the program already runs); less's from its
// start. A PgDn is timed until the new page's last line is on row 24, its bytes counted until the
// terminal has been quiet for a moment.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtySession;
using Clock = std::chrono::steady_clock;

constexpr int pageDownPresses = 50;
// Matched as a substring of row 2 to tell that the menu is up; the spacing inside counts.
const std::string menuTitle = "[ PENNET  2.0 ]";

// The number is padded to seven digits, so up to 9,999,999 the text is 68 characters: it fits one
// row of 80 columns, and no line's text is found inside another's.
std::string lineText(int number) {
  char text[96];
  std::snprintf(text, sizeof text, "L%07d  The quick brown fox jumps over the lazy dog, line %07d.", number, number);
  return text;
}

// Each line takes 70 bytes, 68 of text and the CR LF, which is what the reservation counts on;
// 1,000,000 lines make 70 MB.
std::string numberedLines(int count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 70);
  for (int i = 1; i <= count; ++i) text += lineText(i) + "\r\n";
  return text;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes in output until the program has sent nothing for a short while.
void waitUntilQuiet(PtySession& session) {
  // The starting value is one no real size has, so at least one wait takes place. The condition
  // given to waitFor is never true, so each round lasts its 20 ms, and the loop ends after a round
  // that added no bytes. There is no overall limit.
  for (std::size_t before = ~std::size_t{0}; session.output().size() != before;) {
    before = session.output().size();
    session.waitFor([](const PtySession&) { return false; }, 20ms);
  }
}

bool rowShows(PtySession& session, int row, const std::string& text, std::chrono::milliseconds timeout = 10s) {
  return session.waitFor([&](const PtySession& self) { return self.rowText(row).find(text) != std::string::npos; },
                         timeout);
}

// The zeros stand for "not measured" when complete is false, so check complete before comparing
// any figure.
struct PagerFigures {
  double firstPageMs = 0;
  double pageDownP50Ms = 0;
  double pageDownP99Ms = 0;
  double bytesPerPageDown = 0;
  bool complete = true;
};

// Presses PgDn again and again; page k (counted from 0) has the line firstBottom + k * step on row 24.
void measurePaging(PtySession& session, int firstBottom, int step, PagerFigures& figures) {
  std::vector<double> latencies;
  std::size_t bytes = 0;
  for (int press = 1; press <= pageDownPresses; ++press) {
    // Output still arriving from the page before would otherwise be counted in this press's bytes.
    waitUntilQuiet(session);
    const std::size_t before = session.output().size();
    const auto start = Clock::now();
    session.send(testing_support::keys::pageDown);
    if (!rowShows(session, 24, lineText(firstBottom + press * step))) {
      std::fprintf(stderr, "PgDn %d: row 24 shows \"%s\"\n", press, session.rowText(24).c_str());
      figures.complete = false;
      return;
    }
    // Taken before the second quiet wait, so that the 20 ms rounds stay out of the latency while
    // the bytes sent after row 24 was drawn still count.
    latencies.push_back(millisecondsSince(start));
    waitUntilQuiet(session);
    bytes += session.output().size() - before;
  }
  std::sort(latencies.begin(), latencies.end());
  figures.pageDownP50Ms = latencies[latencies.size() / 2];
  // The rank is rounded up, then made an index: for 50 presses (4950 + 99) / 100 - 1 = 49, the
  // slowest press. The median above is index 25.
  figures.pageDownP99Ms = latencies[(latencies.size() * 99 + 99) / 100 - 1];
  figures.bytesPerPageDown = static_cast<double>(bytes) / pageDownPresses;
}

void writeSetUp(const testing_support::TempDir& dir, const std::string& clockLine) {
  dir.write("PENNET.CFG", ";\n;\n;\n;\n" + clockLine + "\n");
  dir.write("reply.msg", "Hello.\n");
}

// Expects the set-up files and pennet.lst to be in the directory already. Waiting for the menu and
// for quiet before the clock starts keeps the program's start-up out of the first-page time.
PagerFigures measureViewer(const testing_support::TempDir& dir) {
  PagerFigures figures;
  PtySession session(PtyOptions{.argv = {PENNET_BINARY, "reply.msg"}, .workingDirectory = dir.path().string()});
  if (!rowShows(session, 2, menuTitle)) return PagerFigures{.complete = false};
  waitUntilQuiet(session);
  const auto start = Clock::now();
  session.send(testing_support::keys::f1);
  if (!rowShows(session, 24, lineText(23))) return PagerFigures{.complete = false};
  figures.firstPageMs = millisecondsSince(start);
  measurePaging(session, 23, 23, figures);
  return figures;
}

PagerFigures measureLess(const testing_support::TempDir& dir) {
  PagerFigures figures;
  // Started before the session is made, so launching the process is part of the time.
  const auto start = Clock::now();
  PtySession session(PtyOptions{.argv = {"less", dir.file("pennet.lst").string()},
                                .workingDirectory = dir.path().string(),
                                .environment = {{"LESSHISTFILE", "-"}}});
  if (!rowShows(session, 24, lineText(24))) return PagerFigures{.complete = false};
  figures.firstPageMs = millisecondsSince(start);
  measurePaging(session, 24, 24, figures);
  return figures;
}

// Time a process has run on a processor so far, in seconds (the scheduler's count, in nanoseconds).
double cpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  // Only the first field is read; if the file cannot be opened, the value stays 0.
  schedstat >> nanoseconds;
  return nanoseconds / 1e9;
}

struct IdleFigures {
  double bytesPerSecond = 0;
  double cpuPercent = 0;
};

// Both figures are differences over the span, so earlier drawing and start-up don't count. For
// example, 0.05 s of processor time in 5 s gives 1 percent.
IdleFigures measureIdle(PtySession& session, std::chrono::seconds span) {
  waitUntilQuiet(session);
  const std::size_t before = session.output().size();
  const double cpuBefore = cpuSeconds(session.pid());
  session.waitFor([](const PtySession&) { return false; }, span);
  const double seconds = static_cast<double>(span.count());
  return IdleFigures{static_cast<double>(session.output().size() - before) / seconds,
                     (cpuSeconds(session.pid()) - cpuBefore) / seconds * 100};
}

const char* verdict(bool met) { return met ? "ok" : "MISSED"; }

void printRow(const char* measure, double viewer, double less) {
  // A zero for less prints a ratio of 0 instead of dividing by it; the verdict compares the
  // figures themselves, and a tie is "ok".
  const double ratio = less > 0 ? viewer / less : 0;
  std::printf("  %-22s %10.3f %10.3f %8.2f  %s\n", measure, viewer, less, ratio, verdict(viewer <= less));
}

bool comparePagers(int lineCount) {
  testing_support::TempDir dir;
  writeSetUp(dir, ";");
  dir.write("pennet.lst", numberedLines(lineCount));
  const PagerFigures viewer = measureViewer(dir);
  const PagerFigures less = measureLess(dir);
  std::printf("%d lines%*s %10s %10s %8s\n", lineCount, 16 - static_cast<int>(std::to_string(lineCount).size()), "",
              "viewer", "less", "ratio");
  // Must come before the comparisons: a failed viewer run holds zeros, which would pass as faster
  // than less.
  if (!viewer.complete || !less.complete) {
    std::printf("  incomplete run (viewer %s, less %s)\n", viewer.complete ? "ok" : "failed",
                less.complete ? "ok" : "failed");
    return false;
  }
  printRow("first page (ms)", viewer.firstPageMs, less.firstPageMs);
  printRow("PgDn p50 (ms)", viewer.pageDownP50Ms, less.pageDownP50Ms);
  printRow("PgDn p99 (ms)", viewer.pageDownP99Ms, less.pageDownP99Ms);
  printRow("bytes per PgDn", viewer.bytesPerPageDown, less.bytesPerPageDown);
  return viewer.firstPageMs <= less.firstPageMs && viewer.pageDownP50Ms <= less.pageDownP50Ms &&
         viewer.pageDownP99Ms <= less.pageDownP99Ms && viewer.bytesPerPageDown <= less.bytesPerPageDown;
}

bool measureWaiting() {
  testing_support::TempDir dir;
  // Here the fifth configuration line sets the clock, where the pager comparison has a bare ";".
  writeSetUp(dir, "CLOCK=14,1");
  dir.write("pennet.lst", numberedLines(100));
  PtySession session(PtyOptions{.argv = {PENNET_BINARY, "reply.msg"}, .workingDirectory = dir.path().string()});
  if (!rowShows(session, 2, menuTitle)) return false;
  const IdleFigures menu = measureIdle(session, 5s);
  session.send(testing_support::keys::f1);
  if (!rowShows(session, 24, lineText(23))) return false;
  const IdleFigures viewer = measureIdle(session, 5s);

  // The viewer is judged on processor time alone; its bytes are measured but not used. The limits
  // are strict, so 200 bytes in 5 s, exactly 40 per second, misses.
  const bool clockMet = menu.bytesPerSecond < 40, menuCpuMet = menu.cpuPercent < 1, viewerCpuMet = viewer.cpuPercent < 1;
  std::printf("waiting for a key, 5 s each\n");
  std::printf("  %-34s %8.1f  (goal < 40)  %s\n", "menu clock, bytes per second", menu.bytesPerSecond, verdict(clockMet));
  std::printf("  %-34s %8.2f  (goal < 1)   %s\n", "menu, % of one core", menu.cpuPercent, verdict(menuCpuMet));
  std::printf("  %-34s %8.2f  (goal < 1)   %s\n", "viewer, % of one core", viewer.cpuPercent, verdict(viewerCpuMet));
  return clockMet && menuCpuMet && viewerCpuMet;
}

}  // namespace

int main() {
  std::printf("List viewer and menu clock, 80x25 pseudo-terminal\n\n");
  bool met = comparePagers(16384);
  // The call stands left of && so that it runs even after an earlier miss; the other way round,
  // the remaining measurements would be skipped.
  met = comparePagers(1000000) && met;
  std::printf("\n");
  met = measureWaiting() && met;
  std::printf("\n%s\n", met ? "all goals met" : "some goals missed");
  return met ? 0 : 1;
}
