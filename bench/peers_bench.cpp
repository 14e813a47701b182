// PENNET and PENRUN side by side with their peers (less, dialog, sh -c), the way a user meets them:
// the real programs in an 80x25 pseudo-terminal read by libvterm, on generated varied text (words
// of random length, as a real list file has) and on a file of lines that differ only in their
// digits. Each figure is taken in several rounds, each round against its anchor in the same run;
// a goal counts as missed only when every round misses it (on a shared machine one slow round is
// noise).
//
//   cmake --build build --target bench && build/bench_peers_bench [rounds]
//
// Wake-ups are the voluntary context switches of the waiting process; bytes are what the program
// sends until the terminal has been quiet for a moment; times run from the key (or the start) to
// the moment the screen shows the result.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;
namespace keys = testing_support::keys;

const std::string menuText = "Select Signature";
constexpr auto waitingSpan = 3s;

// ---- Text to show --------------------------------------------------------------------------

std::mt19937 random(2026);

int anyOf(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// Words of random length, as many characters as asked for.
std::string words(std::size_t length) {
  std::string line;
  line.reserve(length + 13);
  while (line.size() < length) {
    for (int letters = anyOf(1, 12); letters > 0; --letters) line += static_cast<char>('a' + anyOf(0, 25));
    line += ' ';
  }
  line.resize(length);
  return line;
}

// Lines of words, of random length (some wider than the screen).
std::vector<std::string> variedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(words(static_cast<std::size_t>(anyOf(0, 100))));
  return lines;
}

std::vector<std::string> digitLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    char text[96];
    std::snprintf(text, sizeof text, "L%07d  The quick brown fox jumps over the lazy dog, line %07d.", i, i);
    lines.push_back(text);
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// What a row shows of a line from a column offset: 80 characters, trailing blanks dropped.
std::string shownPart(const std::string& line, std::size_t offset = 0) {
  std::string part = offset < line.size() ? line.substr(offset, 80) : "";
  return part.substr(0, part.find_last_not_of(' ') + 1);
}

// ---- What a process costs ------------------------------------------------------------------

long statusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

long wakeUps(pid_t pid) { return statusField(pid, "voluntary_ctxt_switches"); }
long peakRssKiB(pid_t pid) { return statusField(pid, "VmHWM"); }

double cpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  schedstat >> nanoseconds;
  return nanoseconds / 1e9;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes in output until the program has sent nothing for a short while.
void waitUntilQuiet(PtySession& session) {
  for (std::size_t before = ~std::size_t{0}; session.output().size() != before;) {
    before = session.output().size();
    session.waitFor([](const PtySession&) { return false; }, 30ms);
  }
}

bool rowShows(PtySession& session, int row, const std::string& text, std::chrono::milliseconds timeout = 20s) {
  return session.waitFor([&](const PtySession& self) { return self.rowText(row) == text; }, timeout);
}

// The page whose top line is `top` (1-based) is shown from `row` on: each of its first rows
// begins with its line (less marks a cut line in its last column, so the last characters are left
// out of the comparison).
bool pageShows(PtySession& session, int row, const std::vector<std::string>& lines, std::size_t top) {
  return session.waitFor(
      [&](const PtySession& self) {
        for (std::size_t shown = 0; shown < 3 && top + shown <= lines.size(); ++shown) {
          const std::string expected = shownPart(lines[top - 1 + shown]).substr(0, 60);
          if (self.rowText(row + static_cast<int>(shown)).rfind(expected, 0) != 0) return false;
        }
        return true;
      },
      20s);
}

bool screenShows(PtySession& session, const std::string& text, std::chrono::milliseconds timeout = 20s) {
  return session.waitForScreenText(text, timeout);
}

struct Waiting {
  double wakeUpsPerSecond = 0;
  double cpuPercent = 0;
};

Waiting measureWaiting(PtySession& session) {
  waitUntilQuiet(session);
  const long wakesBefore = wakeUps(session.pid());
  const double cpuBefore = cpuSeconds(session.pid());
  session.waitFor([](const PtySession&) { return false; }, waitingSpan);
  const double seconds = std::chrono::duration<double>(waitingSpan).count();
  return {static_cast<double>(wakeUps(session.pid()) - wakesBefore) / seconds,
          (cpuSeconds(session.pid()) - cpuBefore) / seconds * 100};
}

// Bytes the program sends for one key, until it is quiet again.
std::size_t bytesFor(PtySession& session, std::string_view key) {
  waitUntilQuiet(session);
  const std::size_t before = session.output().size();
  session.send(key);
  waitUntilQuiet(session);
  return session.output().size() - before;
}

std::vector<std::string> screenRows(const PtySession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(session.rowText(row));
  return rows;
}

// The least bytes that bring a terminal from one screen to the next: for each row that changed,
// its text up to its last non-blank, an erase of the rest, and a two-byte move to it.
std::size_t leastBytes(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::size_t bytes = 0;
  for (std::size_t row = 0; row < after.size(); ++row) {
    if (before[row] != after[row]) bytes += after[row].size() + 3 + 2;
  }
  return bytes;
}

// Cells that do not look like an erased cell: what a first screen has to paint.
int paintedCells(const PtySession& session) {
  int cells = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto cell = session.cell(row, column);
      if (cell.character != U' ' || cell.background != testing_support::kDefaultColour) ++cells;
    }
  }
  return cells;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// ---- The figures ---------------------------------------------------------------------------

// One figure in one round: PENNET's value, the anchor's (0 when there is none), and whether the
// goal was met.
struct Sample {
  double pennet = 0;
  double anchor = 0;
  bool met = false;
};

struct Figure {
  std::string name;
  std::string anchorName;
  std::string goal;
  std::vector<Sample> rounds;
};

std::vector<Figure> figures;

void record(const std::string& name, const std::string& anchorName, const std::string& goal, Sample sample) {
  auto found = std::find_if(figures.begin(), figures.end(), [&](const Figure& f) { return f.name == name; });
  if (found == figures.end()) {
    figures.push_back({name, anchorName, goal, {}});
    found = figures.end() - 1;
  }
  found->rounds.push_back(sample);
}

void recordAtMostAnchor(const std::string& name, const std::string& anchorName, double pennet, double anchor) {
  record(name, anchorName, "<= " + anchorName, {pennet, anchor, pennet <= anchor});
}

void writeSetUp(const TempDir& dir, const std::string& configuration) {
  dir.write("PENNET.CFG", configuration);
  dir.write("reply.msg", "Hello Bob,\nsee you.\n");
  dir.write("PENNET.001", "-- \nAlice\n");
}

PtyOptions pennetIn(const std::filesystem::path& dir) {
  return PtyOptions{.argv = {PENNET_BINARY, "reply.msg"}, .workingDirectory = dir.string()};
}

PtyOptions lessOn(const std::filesystem::path& file, std::vector<std::string> options = {}) {
  std::vector<std::string> argv = {"less"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(file.string());
  return PtyOptions{.argv = argv, .environment = {{"LESSHISTFILE", "-"}, {"LESS", ""}}};
}

// The menu: its first screen, its waiting with the clock, the same with a 1 MB line 5, and
// dialog's menu beside it.
void menuRound() {
  TempDir dir;
  writeSetUp(dir, ";\n;\n;\n;\nCLOCK=14,1\n");
  {
    PtySession session(pennetIn(dir.path()));
    if (!screenShows(session, menuText) || !screenShows(session, "M")) return;
    waitUntilQuiet(session);
    const double bytes = static_cast<double>(session.output().size());
    const double cells = paintedCells(session);
    record("bytes, menu first screen", "cells shown", "<= 1.2x cells shown", {bytes, cells, bytes <= 1.2 * cells});
    const Waiting waiting = measureWaiting(session);
    PtySession dialog(PtyOptions{.argv = {"dialog", "--menu", "Pick a signature", "20", "60", "10", "1", "one", "2",
                                          "two", "3", "three"}});
    if (!screenShows(dialog, "three")) return;
    waitUntilQuiet(dialog);
    const double dialogBytes = static_cast<double>(dialog.output().size());
    const Waiting dialogWaiting = measureWaiting(dialog);
    record("wake-ups/s, menu waiting with its clock", "dialog", "<= 1.5",
           {waiting.wakeUpsPerSecond, dialogWaiting.wakeUpsPerSecond, waiting.wakeUpsPerSecond <= 1.5});
    record("bytes, menu first screen beside dialog", "dialog", "<= dialog", {bytes, dialogBytes, bytes <= dialogBytes});
  }
  writeSetUp(dir, ";\n;\n;\n;\nCLOCK=14,1" + std::string(1 << 20, ' ') + "\n");
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return;
  const Waiting waiting = measureWaiting(session);
  record("% of a core, menu waiting with a 1 MB line 5", "-", "< 1", {waiting.cpuPercent, 0, waiting.cpuPercent < 1});
}

struct PagerRun {
  double firstPageBytes = 0, endBytes = 0, homeBytes = 0;
  double pageDownBytes = 0, leastPageDownBytes = 0, pageDownP50Ms = 0;
  double wakeUpsPerSecond = 0, peakRssKiB = 0;
  double exitBytes = 0, exitMs = 0;
  bool complete = false;
};

// Pages down `presses` times, each time until row `row` shows the expected top line.
void pageDown(PtySession& session, const std::vector<std::string>& lines, int firstTop, int step, int row,
              std::string_view key, PagerRun& run) {
  std::vector<double> latencies;
  std::size_t bytes = 0, least = 0;
  constexpr int presses = 20;
  for (int press = 1; press <= presses; ++press) {
    waitUntilQuiet(session);
    const auto before = screenRows(session);
    const std::size_t sent = session.output().size();
    const auto start = Clock::now();
    session.send(key);
    const std::size_t top = static_cast<std::size_t>(firstTop + press * step);
    if (top > lines.size() || !pageShows(session, row, lines, top)) {
      std::fprintf(stderr, "PgDn %d: row %d shows \"%s\"\n", press, row, session.rowText(row).c_str());
      return;
    }
    latencies.push_back(millisecondsSince(start));
    waitUntilQuiet(session);
    bytes += session.output().size() - sent;
    least += leastBytes(before, screenRows(session));
  }
  run.pageDownBytes = static_cast<double>(bytes) / presses;
  run.leastPageDownBytes = static_cast<double>(least) / presses;
  run.pageDownP50Ms = median(latencies);
  run.complete = true;
}

// The bytes and the time from the last key until the program has let go of the terminal.
void measureExit(PtySession& session, std::string_view lastKey, PagerRun& run) {
  waitUntilQuiet(session);
  const std::size_t before = session.output().size();
  const auto start = Clock::now();
  session.send(lastKey);
  session.waitFor([](const PtySession& self) { return self.outputEnded(); }, 5s);
  run.exitMs = millisecondsSince(start);
  session.waitForExit();
  run.exitBytes = static_cast<double>(session.output().size() - before);
}

PagerRun viewerRun(const std::vector<std::string>& lines) {
  TempDir dir;
  writeSetUp(dir, "true\n;\n;\n;\n;\n");
  dir.write("pennet.lst", joined(lines));
  PagerRun run;
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return run;
  waitUntilQuiet(session);
  const std::size_t menuBytes = session.output().size();
  session.send(keys::f1);
  if (!pageShows(session, 2, lines, 1)) return run;
  waitUntilQuiet(session);
  run.firstPageBytes = static_cast<double>(session.output().size() - menuBytes);
  pageDown(session, lines, 1, 23, 2, keys::pageDown, run);
  if (!run.complete) return run;
  run.wakeUpsPerSecond = measureWaiting(session).wakeUpsPerSecond;
  run.endBytes = static_cast<double>(bytesFor(session, keys::end));
  run.homeBytes = static_cast<double>(bytesFor(session, keys::home));
  run.peakRssKiB = static_cast<double>(peakRssKiB(session.pid()));
  session.send(keys::escape);
  if (!screenShows(session, menuText)) return run;
  session.send("0");
  if (!screenShows(session, "Run Spell Checker")) return run;
  const Waiting spellPanel = measureWaiting(session);
  record("wake-ups/s, spell panel waiting", "less", "0", {spellPanel.wakeUpsPerSecond, 0, spellPanel.wakeUpsPerSecond == 0});
  measureExit(session, "n", run);
  return run;
}

PagerRun lessRun(const std::vector<std::string>& lines) {
  TempDir dir;
  dir.write("pennet.lst", joined(lines));
  PagerRun run;
  PtySession session(lessOn(dir.file("pennet.lst"), {"-S"}));
  if (!pageShows(session, 1, lines, 1)) return run;
  waitUntilQuiet(session);
  run.firstPageBytes = static_cast<double>(session.output().size());
  pageDown(session, lines, 1, 24, 1, keys::pageDown, run);
  if (!run.complete) return run;
  run.wakeUpsPerSecond = measureWaiting(session).wakeUpsPerSecond;
  run.endBytes = static_cast<double>(bytesFor(session, "G"));
  run.homeBytes = static_cast<double>(bytesFor(session, "g"));
  run.peakRssKiB = static_cast<double>(peakRssKiB(session.pid()));
  measureExit(session, "q", run);
  return run;
}

void pagerRound() {
  for (const bool varied : {true, false}) {
    const std::vector<std::string> lines = varied ? variedLines(5000) : digitLines(5000);
    const std::string text = varied ? " (varied text)" : " (digit-only lines)";
    const PagerRun viewer = viewerRun(lines);
    const PagerRun less = lessRun(lines);
    if (!viewer.complete || !less.complete) {
      std::fprintf(stderr, "pager round incomplete (viewer %d, less %d)\n", viewer.complete, less.complete);
      continue;
    }
    recordAtMostAnchor("bytes per PgDn" + text, "less", viewer.pageDownBytes, less.pageDownBytes);
    recordAtMostAnchor("PgDn p50 ms" + text, "less", viewer.pageDownP50Ms, less.pageDownP50Ms);
    if (!varied) continue;
    // Lines that differ only in their digits change a few cells a row: rows' whole texts are no
    // least there.
    record("bytes per PgDn, against the least for the changed rows", "least", "<= 1.05x least",
           {viewer.pageDownBytes, viewer.leastPageDownBytes, viewer.pageDownBytes <= 1.05 * viewer.leastPageDownBytes});
    recordAtMostAnchor("bytes, viewer first page", "less", viewer.firstPageBytes, less.firstPageBytes);
    recordAtMostAnchor("bytes, End", "less", viewer.endBytes, less.endBytes);
    recordAtMostAnchor("bytes, Home", "less", viewer.homeBytes, less.homeBytes);
    record("wake-ups/s, viewer waiting", "less", "0", {viewer.wakeUpsPerSecond, less.wakeUpsPerSecond, viewer.wakeUpsPerSecond == 0});
    recordAtMostAnchor("peak RSS KiB, viewer", "less", viewer.peakRssKiB, less.peakRssKiB);
    record("bytes at exit", "less", "< 100", {viewer.exitBytes, less.exitBytes, viewer.exitBytes < 100});
    record("ms at exit after the last key", "less", "< 1", {viewer.exitMs, less.exitMs, viewer.exitMs < 1});
  }
}

// The first page of 16,384 lines of 10,000 characters: PENNET from F1, less -S from its start.
void wideRound(const TempDir& dir, const std::vector<std::string>& firstLines) {
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return;
  waitUntilQuiet(session);
  auto start = Clock::now();
  session.send(keys::f1);
  if (!pageShows(session, 22, firstLines, 21)) {
    std::fprintf(stderr, "wide file: the viewer's row 24 shows \"%s\"\n", session.rowText(24).c_str());
    return;
  }
  const double viewerMs = millisecondsSince(start);
  start = Clock::now();
  PtySession less(lessOn(dir.file("pennet.lst"), {"-S"}));
  if (!pageShows(less, 22, firstLines, 22)) {
    std::fprintf(stderr, "wide file: less's row 24 shows \"%s\"\n", less.rowText(24).c_str());
    return;
  }
  recordAtMostAnchor("ms, first page of 16,384 lines of 10,000 chars", "less -S", viewerMs, millisecondsSince(start));
}

// Right then Left on the first line, a long one: ms a key until row 2 shows the shifted line.
double sidewaysMs(const TempDir& dir, const std::string& line) {
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return -1;
  session.send(keys::f1);
  if (!rowShows(session, 2, shownPart(line), 60s)) return -1;
  std::vector<double> latencies;
  std::size_t offset = 0;
  for (int press = 0; press < 30; ++press) {
    const bool right = press < 20;
    offset = right ? offset + 1 : offset - 1;
    waitUntilQuiet(session);
    const auto start = Clock::now();
    session.send(right ? keys::right : keys::left);
    if (!rowShows(session, 2, shownPart(line, offset))) return -1;
    latencies.push_back(millisecondsSince(start));
  }
  return median(latencies);
}

void longLineRound(const TempDir& small, const std::string& smallLine, const TempDir& large, const std::string& largeLine) {
  const double smallMs = sidewaysMs(small, smallLine);
  const double largeMs = sidewaysMs(large, largeLine);
  if (smallMs < 0 || largeMs < 0) return;
  record("ms a Right/Left key on a 50 MB line (anchor: 50 kB line)", "50 kB line", "< 2", {largeMs, smallMs, largeMs < 2});
}

// Start-up (to the menu) and F1 (to the first page) with PENNET's directory inside a folder of
// 100,000 entries, against the same in a folder of its own.
void largeFolderRound(const TempDir& normal, const TempDir& crowded, const std::vector<std::string>& lines) {
  double startMs[2] = {}, f1Ms[2] = {};
  for (int which = 0; which < 2; ++which) {
    const auto home = (which == 0 ? normal : crowded).file("pennet");
    const auto start = Clock::now();
    PtySession session(pennetIn(home));
    if (!screenShows(session, menuText)) return;
    startMs[which] = millisecondsSince(start);
    waitUntilQuiet(session);
    const auto f1 = Clock::now();
    session.send(keys::f1);
    if (!pageShows(session, 2, lines, 1)) return;
    f1Ms[which] = millisecondsSince(f1);
  }
  record("ms, start-up in a folder of 100,000 entries", "normal folder", "<= 1.2x normal",
         {startMs[1], startMs[0], startMs[1] <= 1.2 * startMs[0]});
  record("ms, F1 in a folder of 100,000 entries", "normal folder", "<= 1.2x normal",
         {f1Ms[1], f1Ms[0], f1Ms[1] <= 1.2 * f1Ms[0]});
}

// The median time of runs of a program to its end, with nothing on its terminal.
double medianRunMs(const std::vector<std::string>& argv, const std::string& directory, int runs) {
  std::vector<char*> pointers;
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    times.push_back(millisecondsSince(start));
    posix_spawn_file_actions_destroy(&actions);
  }
  return median(times);
}

void launcherRound(const TempDir& dir) {
  const double penrun = medianRunMs({PENRUN_BINARY}, dir.path().string(), 200);
  const double shell = medianRunMs({"/bin/sh", "-c", "/bin/true"}, dir.path().string(), 200);
  record("ms, PENRUN from start to the command's end", "sh -c", "<= 1.2x sh -c", {penrun, shell, penrun <= 1.2 * shell});
}

void printFigures() {
  std::printf("\n%-58s %12s %12s %-14s %8s %-20s %s\n", "figure", "PENNET", "anchor", "", "ratio", "(min-max)", "goal");
  for (const Figure& figure : figures) {
    std::vector<double> pennet, anchor, ratios;
    bool anyMet = false;
    for (const Sample& sample : figure.rounds) {
      pennet.push_back(sample.pennet);
      anchor.push_back(sample.anchor);
      if (sample.anchor > 0) ratios.push_back(sample.pennet / sample.anchor);
      anyMet = anyMet || sample.met;
    }
    char spread[64] = "";
    if (!ratios.empty()) {
      std::snprintf(spread, sizeof spread, "(%.2f-%.2f)", *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    }
    std::printf("%-58s %12.2f %12.2f %-14s %8.2f %-20s %-20s %s\n", figure.name.c_str(), median(pennet), median(anchor),
                figure.anchorName.c_str(), ratios.empty() ? 0.0 : median(ratios), spread, figure.goal.c_str(),
                anyMet ? "ok" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("PENNET and PENRUN beside less, dialog and sh -c: %d rounds, 80x25 pseudo-terminal\n", rounds);

  std::printf("setting up the wide, long-line and large-folder files...\n");
  std::fflush(stdout);
  TempDir wide;
  writeSetUp(wide, ";\n;\n;\n;\n;\n");
  std::vector<std::string> wideShown;  // the first lines, which the first page shows
  {
    std::ofstream out(wide.file("pennet.lst"), std::ios::binary);
    for (int line = 0; line < 16384; ++line) {
      const std::string text = words(10000);
      out << text << '\n';
      if (line < 24) wideShown.push_back(text);
    }
  }

  TempDir smallLineDir, largeLineDir;
  const std::string smallLine = words(50'000), largeLine = words(50'000'000);
  writeSetUp(smallLineDir, ";\n;\n;\n;\n;\n");
  writeSetUp(largeLineDir, ";\n;\n;\n;\n;\n");
  smallLineDir.write("pennet.lst", smallLine + "\nsecond line\n");
  largeLineDir.write("pennet.lst", largeLine + "\nsecond line\n");

  TempDir normal, crowded;
  const std::vector<std::string> folderLines = variedLines(200);
  for (const TempDir* dir : {&normal, &crowded}) {
    writeSetUp(*dir, ";\n;\n;\n;\n;\n");
    dir->write("pennet/PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir->write("pennet/reply.msg", "Hello.\n");
    dir->write("pennet/pennet.lst", joined(folderLines));
  }
  for (int entry = 0; entry < 100'000; ++entry) {
    const int fd = open(crowded.file("entry" + std::to_string(entry)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) close(fd);
  }

  TempDir launcher;
  launcher.write("bat.loc", "/bin/true\n");

  for (int round = 1; round <= rounds; ++round) {
    std::printf("round %d...\n", round);
    std::fflush(stdout);
    menuRound();
    pagerRound();
    wideRound(wide, wideShown);
    longLineRound(smallLineDir, smallLine, largeLineDir, largeLine);
    largeFolderRound(normal, crowded, folderLines);
    launcherRound(launcher);
  }
  printFigures();
  const bool allMet = std::all_of(figures.begin(), figures.end(), [](const Figure& figure) {
    return std::any_of(figure.rounds.begin(), figure.rounds.end(), [](const Sample& s) { return s.met; });
  });
  std::printf("\n%s\n", allMet ? "every goal met" : "some goals missed in every round");
  return allMet ? 0 : 1;
}
