// PENNET and PENRUN side by side with their peers (less, dialog, a minimal launcher), the way a
// user meets them: the real programs in an 80x25 pseudo-terminal read by libvterm, on generated
// varied text (words of random length, as a real list file has), on lines that differ only in
// their digits and on lines of 10,000 characters. Each figure is taken in several rounds, each
// round against its anchor in the same run; a goal is met only when the median over the rounds
// meets it, and the spread over the rounds is printed beside it.
//
//   cmake --build build --target bench && build/bench_peers_bench [rounds [round...]]
//
// The rounds (menu, pager, long-line, folder, signature, launcher, wrapper) can be named to take
// only those.
//
// Wake-ups are the voluntary context switches of the waiting process; bytes are what the program
// sends until the terminal has been quiet for a moment; times run from the same point on both
// sides (the start of the program, or the key) to the moment the screen shows the result. A key
// that follows a page is pressed a person's pause after the page is out, on both sides. PENNET's
// and less's PgDns take turns, so that both meet the machine's moods alike.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "harness/pty_session.h"
#include "harness/temp_dir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;
namespace keys = testing_support::keys;

const std::string menuText = "Select Signature";
const std::string spellPanelText = "Run Spell Checker";
constexpr auto waitingSpan = 3s;
// The least time a person takes to see a page and press the next key.
constexpr auto personsPause = 250ms;
// The viewer's line limit: the files are this long, so the index and RSS are at their largest.
constexpr int cappedLines = 16384;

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

std::vector<std::string> wideLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(words(10000));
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

void wait(PtySession& session, std::chrono::milliseconds span) {
  session.waitFor([](const PtySession&) { return false; }, span);
}

// Takes in output until the program has sent nothing for a short while.
void waitUntilQuiet(PtySession& session) {
  for (std::size_t before = ~std::size_t{0}; session.output().size() != before;) {
    before = session.output().size();
    wait(session, 30ms);
  }
}

bool rowShows(PtySession& session, int row, const std::string& text, std::chrono::milliseconds timeout = 20s) {
  return session.waitFor([&](const PtySession& self) { return self.rowText(row) == text; }, timeout);
}

// The page whose top line is `top` (1-based) is shown from `row` on: each of its rows begins
// with its line (less marks a cut line in its last column, so the last characters are left out of
// the comparison). The whole page counts, so a pager that sends its page in parts is timed to its
// last part; the rows are read from the last up, so a page that is not out yet fails at once.
bool pageShows(PtySession& session, int row, int pageLines, const std::vector<std::string>& lines, std::size_t top) {
  const std::size_t shownLines = std::min(static_cast<std::size_t>(pageLines), lines.size() - top + 1);
  return session.waitFor(
      [&](const PtySession& self) {
        for (std::size_t shown = shownLines; shown-- > 0;) {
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
  wait(session, waitingSpan);
  const double seconds = std::chrono::duration<double>(waitingSpan).count();
  return {static_cast<double>(wakeUps(session.pid()) - wakesBefore) / seconds,
          (cpuSeconds(session.pid()) - cpuBefore) / seconds * 100};
}

// The bytes of the clock's next tick: the next burst of output the program sends by itself.
double tickBytes(PtySession& session) {
  waitUntilQuiet(session);
  const std::size_t before = session.output().size();
  if (!session.waitFor([&](const PtySession& self) { return self.output().size() != before; }, 2s)) return -1;
  waitUntilQuiet(session);
  return static_cast<double>(session.output().size() - before);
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

// One figure in one round: PENNET's value and the anchor's (0 when there is none).
struct Sample {
  double pennet = 0;
  double anchor = 0;
};

// What a figure must reach, judged on the medians over the rounds: PENNET's value against a
// limit of its own, or the median ratio to the anchor, round against round.
struct Goal {
  enum Kind { below, atMost, ratioAtMost, shownOnly } kind;
  double limit = 0;

  std::string text(const std::string& anchorName) const {
    char buffer[64];
    switch (kind) {
      case below: std::snprintf(buffer, sizeof buffer, "< %g", limit); break;
      case atMost: std::snprintf(buffer, sizeof buffer, "<= %g", limit); break;
      case ratioAtMost: std::snprintf(buffer, sizeof buffer, "<= %gx %s", limit, anchorName.c_str()); break;
      case shownOnly: return "(shown)";
    }
    return buffer;
  }
  bool met(double pennet, double ratio) const {
    switch (kind) {
      case below: return pennet < limit;
      case atMost: return pennet <= limit;
      case ratioAtMost: return ratio <= limit;
      case shownOnly: return true;
    }
    return false;
  }
};

constexpr Goal atMostAnchor{Goal::ratioAtMost, 1.0};
Goal atMostTimes(double factor) { return {Goal::ratioAtMost, factor}; }

struct Figure {
  std::string name;
  std::string anchorName;
  Goal goal;
  std::vector<Sample> rounds;
};

std::vector<Figure> figures;

void record(const std::string& name, const std::string& anchorName, Goal goal, Sample sample) {
  auto found = std::find_if(figures.begin(), figures.end(), [&](const Figure& f) { return f.name == name; });
  if (found == figures.end()) {
    figures.push_back({name, anchorName, goal, {}});
    found = figures.end() - 1;
  }
  found->rounds.push_back(sample);
}

void writeSetUp(const TempDir& dir, const std::string& configuration) {
  dir.write("PENNET.CFG", configuration);
  dir.write("reply.msg", "Hello Bob,\nsee you.\n");
  dir.write("PENNET.001", "-- \nAlice\n");
}

PtyOptions pennetIn(const std::filesystem::path& dir) {
  return PtyOptions{.argv = {PENNET_BINARY, "reply.msg"}, .workingDirectory = dir.string()};
}

PtyOptions lessOn(const std::filesystem::path& file) {
  return PtyOptions{.argv = {"less", "-S", file.string()}, .environment = {{"LESSHISTFILE", "-"}, {"LESS", ""}}};
}

// The menu: its first screen, its waiting with the clock and the clock's tick, the same with a
// 1 MB line 5, and dialog's menu beside it.
void menuRound() {
  TempDir dir;
  writeSetUp(dir, ";\n;\n;\n;\nCLOCK=14,1\n");
  {
    PtySession session(pennetIn(dir.path()));
    if (!screenShows(session, menuText) || !screenShows(session, "M")) return;
    waitUntilQuiet(session);
    const double bytes = static_cast<double>(session.output().size());
    const double cells = paintedCells(session);
    record("bytes, menu first screen", "cells shown", atMostTimes(1.2), {bytes, cells});
    const Waiting waiting = measureWaiting(session);
    std::vector<double> ticks;
    for (int tick = 0; tick < 3; ++tick) ticks.push_back(tickBytes(session));
    PtySession dialog(PtyOptions{.argv = {"dialog", "--menu", "Pick a signature", "20", "60", "10", "1", "one", "2",
                                          "two", "3", "three"}});
    if (!screenShows(dialog, "three")) return;
    waitUntilQuiet(dialog);
    const double dialogBytes = static_cast<double>(dialog.output().size());
    const Waiting dialogWaiting = measureWaiting(dialog);
    record("wake-ups/s, menu waiting with its clock", "dialog", {Goal::atMost, 1.5},
           {waiting.wakeUpsPerSecond, dialogWaiting.wakeUpsPerSecond});
    record("bytes, a clock tick", "-", {Goal::atMost, 12}, {median(ticks), 0});
    record("bytes, menu first screen beside dialog", "dialog", atMostAnchor, {bytes, dialogBytes});
  }
  writeSetUp(dir, ";\n;\n;\n;\nCLOCK=14,1" + std::string(1 << 20, ' ') + "\n");
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return;
  const Waiting waiting = measureWaiting(session);
  record("% of a core, menu waiting with a 1 MB line 5", "-", {Goal::below, 1}, {waiting.cpuPercent, 0});
}

// One pager on one file: where its pages stand on the screen and how it is driven.
struct Pager {
  int firstRow;   // the screen row of a page's first line
  int pageLines;  // the lines a page shows
  std::string_view end, home, quit;
};
const Pager viewerPager{2, 23, keys::end, keys::home, keys::escape};
const Pager lessPager{1, 24, "G", "g", "q"};

struct PagerRun {
  double firstPageMs = 0, firstPageBytes = 0;
  double endMs = 0, endBytes = 0, homeMs = 0, homeBytes = 0;
  double pageDownBytes = 0, leastPageDownBytes = 0, pageDownP50Ms = 0;
  double wakeUpsPerSecond = 0, peakRssKiB = 0;
  // What the program had sent before the first PgDn, and what it sent for each.
  std::string beforePageDowns;
  std::vector<std::string> sentPerPageDown;
  bool complete = false;
};

// A pager's 20 PgDns, each until the whole next page shows, a press at a time: two pagers'
// presses can take turns, so that both meet the machine as it is at the same moments.
class PageDowns {
 public:
  static constexpr int presses = 20;
  PageDowns(PtySession& session, const std::vector<std::string>& lines, const Pager& pager, PagerRun& run)
      : session_(session), lines_(lines), pager_(pager), run_(run) {
    run.beforePageDowns = session.output();
  }

  bool pressNext() {
    waitUntilQuiet(session_);
    const auto before = screenRows(session_);
    const std::size_t sent = session_.output().size();
    const auto start = Clock::now();
    session_.send(keys::pageDown);
    const std::size_t top = static_cast<std::size_t>(1 + ++press_ * pager_.pageLines);
    if (top > lines_.size() || !pageShows(session_, pager_.firstRow, pager_.pageLines, lines_, top)) {
      std::fprintf(stderr, "PgDn %d: row %d shows \"%s\"\n", press_, pager_.firstRow, session_.rowText(pager_.firstRow).c_str());
      return false;
    }
    latencies_.push_back(millisecondsSince(start));
    waitUntilQuiet(session_);
    bytes_ += session_.output().size() - sent;
    run_.sentPerPageDown.push_back(session_.output().substr(sent));
    least_ += leastBytes(before, screenRows(session_));
    if (press_ == presses) {
      run_.pageDownBytes = static_cast<double>(bytes_) / presses;
      run_.leastPageDownBytes = static_cast<double>(least_) / presses;
      run_.pageDownP50Ms = median(latencies_);
    }
    return true;
  }

 private:
  PtySession& session_;
  const std::vector<std::string>& lines_;
  const Pager& pager_;
  PagerRun& run_;
  std::vector<double> latencies_;
  std::size_t bytes_ = 0, least_ = 0;
  int press_ = 0;
};

bool pageDown(PtySession& session, const std::vector<std::string>& lines, const Pager& pager, PagerRun& run) {
  PageDowns pageDowns(session, lines, pager, run);
  for (int press = 1; press <= PageDowns::presses; ++press) {
    if (!pageDowns.pressNext()) return false;
  }
  return true;
}

// A key pressed a person's pause after the screen settled: the time until the page whose top
// line is `top` shows, and the bytes the key brings.
bool timedKey(PtySession& session, std::string_view key, const std::vector<std::string>& lines, const Pager& pager,
              std::size_t top, double& ms, double& bytes) {
  waitUntilQuiet(session);
  wait(session, personsPause);
  const std::size_t before = session.output().size();
  const auto start = Clock::now();
  session.send(key);
  if (!pageShows(session, pager.firstRow, pager.pageLines, lines, top)) return false;
  ms = millisecondsSince(start);
  waitUntilQuiet(session);
  bytes = static_cast<double>(session.output().size() - before);
  return true;
}

// The pager's first page, from its start (`started`, with the page to come).
bool firstPage(PtySession& session, Clock::time_point started, std::size_t firstPageFrom,
               const std::vector<std::string>& lines, const Pager& pager, PagerRun& run) {
  if (!pageShows(session, pager.firstRow, pager.pageLines, lines, 1)) return false;
  run.firstPageMs = millisecondsSince(started);
  waitUntilQuiet(session);
  run.firstPageBytes = static_cast<double>(session.output().size() - firstPageFrom);
  return true;
}

// After the pages: the pager waiting, End, Home and its peak memory.
void lastKeys(PtySession& session, const std::vector<std::string>& lines, const Pager& pager, PagerRun& run) {
  run.wakeUpsPerSecond = measureWaiting(session).wakeUpsPerSecond;
  const std::size_t lastTop = lines.size() - static_cast<std::size_t>(pager.pageLines) + 1;
  if (!timedKey(session, pager.end, lines, pager, lastTop, run.endMs, run.endBytes)) return;
  if (!timedKey(session, pager.home, lines, pager, 1, run.homeMs, run.homeBytes)) return;
  run.peakRssKiB = static_cast<double>(peakRssKiB(session.pid()));
  run.complete = true;
}

// PENNET from its start (the menu, F1 as soon as it shows, then the viewer) and less, each to its
// first page; then their PgDns taking turns, with the floor's when its pages are recorded; then
// each one's last keys.
void pagersSideBySide(const TempDir& dir, const std::vector<std::string>& lines, bool pageDowns,
                      const TempDir* replayedPages, PagerRun& viewer, PagerRun& less, PagerRun& floor) {
  const auto viewerStarted = Clock::now();
  PtySession viewerSession(pennetIn(dir.path()));
  if (!screenShows(viewerSession, menuText)) return;
  const std::size_t menuBytes = viewerSession.output().size();
  viewerSession.send(keys::f1);
  if (!firstPage(viewerSession, viewerStarted, menuBytes, lines, viewerPager, viewer)) return;
  const auto lessStarted = Clock::now();
  PtySession lessSession(lessOn(dir.file("pennet.lst")));
  if (!firstPage(lessSession, lessStarted, 0, lines, lessPager, less)) return;
  if (pageDowns) {
    std::optional<PtySession> floorSession;
    if (replayedPages != nullptr) floorSession.emplace(PtyOptions{.argv = {PAGE_REPLAY_BINARY, replayedPages->path().string()}});
    if (floorSession && !pageShows(*floorSession, viewerPager.firstRow, viewerPager.pageLines, lines, 1)) return;
    PageDowns viewerPages(viewerSession, lines, viewerPager, viewer), lessPages(lessSession, lines, lessPager, less);
    std::optional<PageDowns> floorPages;
    if (floorSession) floorPages.emplace(*floorSession, lines, viewerPager, floor);
    for (int press = 1; press <= PageDowns::presses; ++press) {
      if (!viewerPages.pressNext() || !lessPages.pressNext() || (floorPages && !floorPages->pressNext())) return;
    }
  }
  lastKeys(viewerSession, lines, viewerPager, viewer);
  lastKeys(lessSession, lines, lessPager, less);
}

// The bytes and the time from the viewer's Esc, through the menu's 0 and the spell panel's "n",
// until the program has let go of the terminal; less's "q" beside it.
struct ExitRun {
  double bytes = 0, ms = 0, spellPanelWakeUps = 0;
  bool complete = false;
};

void measureExit(PtySession& session, std::string_view lastKey, ExitRun& run) {
  waitUntilQuiet(session);
  const std::size_t before = session.output().size();
  const auto start = Clock::now();
  session.send(lastKey);
  session.waitFor([](const PtySession& self) { return self.outputEnded(); }, 5s);
  run.ms = millisecondsSince(start);
  session.waitForExit();
  run.bytes = static_cast<double>(session.output().size() - before);
  run.complete = true;
}

ExitRun viewerExit(const TempDir& dir) {
  ExitRun run;
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return run;
  session.send("0");
  if (!screenShows(session, spellPanelText)) return run;
  run.spellPanelWakeUps = measureWaiting(session).wakeUpsPerSecond;
  measureExit(session, "n", run);
  return run;
}

ExitRun lessExit(const TempDir& dir, const std::vector<std::string>& lines) {
  ExitRun run;
  PtySession session(lessOn(dir.file("pennet.lst")));
  if (!pageShows(session, lessPager.firstRow, lessPager.pageLines, lines, 1)) return run;
  measureExit(session, "q", run);
  return run;
}

// The floor of the viewer's PgDn on this rig is a program that replays the viewer's bytes, each
// PgDn's in one write as soon as it reads the key. Its pages are what the viewer sent in one run
// through its PgDns, without the question where the cursor stands (its answer would come as a key).
bool recordPages(const TempDir& dir, const std::vector<std::string>& lines, const TempDir& pages) {
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return false;
  session.send(keys::f1);
  PagerRun run;
  if (!pageShows(session, viewerPager.firstRow, viewerPager.pageLines, lines, 1) ||
      !pageDown(session, lines, viewerPager, run)) {
    return false;
  }
  std::string start = run.beforePageDowns;
  const std::string cursorQuestion = "\x1b[6n";
  for (auto at = start.find(cursorQuestion); at != std::string::npos; at = start.find(cursorQuestion)) {
    start.erase(at, cursorQuestion.size());
  }
  pages.write("start", start);
  for (std::size_t press = 0; press < run.sentPerPageDown.size(); ++press) {
    pages.write(std::to_string(press + 1), run.sentPerPageDown[press]);
  }
  return true;
}

struct ListFile {
  std::string label;
  std::vector<std::string> lines;
  bool pageDowns;  // the PgDn figures are taken on it
  TempDir dir;
  TempDir replayedPages{};  // for the PgDn floor, when recorded
  bool pagesRecorded = false;
};

void pagerRound(std::deque<ListFile>& files) {
  for (ListFile& file : files) {
    const std::string on = " (" + file.label + ")";
    if (file.pageDowns && !file.pagesRecorded) file.pagesRecorded = recordPages(file.dir, file.lines, file.replayedPages);
    PagerRun viewer, less, floor;
    pagersSideBySide(file.dir, file.lines, file.pageDowns, file.pagesRecorded ? &file.replayedPages : nullptr, viewer,
                     less, floor);
    if (!viewer.complete || !less.complete) {
      std::fprintf(stderr, "pager round%s incomplete (viewer %d, less %d)\n", on.c_str(), viewer.complete, less.complete);
      continue;
    }
    record("ms, first page from the start" + on, "less", atMostAnchor, {viewer.firstPageMs, less.firstPageMs});
    record("ms, End" + on, "less", atMostAnchor, {viewer.endMs, less.endMs});
    record("ms, Home" + on, "less", atMostAnchor, {viewer.homeMs, less.homeMs});
    record("bytes, End" + on, "less", atMostAnchor, {viewer.endBytes, less.endBytes});
    record("bytes, Home" + on, "less", atMostAnchor, {viewer.homeBytes, less.homeBytes});
    if (!file.pageDowns) continue;
    record("bytes per PgDn" + on, "less", atMostAnchor, {viewer.pageDownBytes, less.pageDownBytes});
    record("PgDn p50 ms" + on, "less", atMostTimes(0.85), {viewer.pageDownP50Ms, less.pageDownP50Ms});
    if (floor.pageDownP50Ms > 0) {
      record("PgDn p50 ms, floor: PENNET's bytes replayed" + on, "less", {Goal::shownOnly, 0},
             {floor.pageDownP50Ms, less.pageDownP50Ms});
      record("PgDn p50 ms against that floor" + on, "floor", {Goal::shownOnly, 0}, {viewer.pageDownP50Ms, floor.pageDownP50Ms});
    }
    if (file.label != "varied text") continue;
    // Lines that differ only in their digits change a few cells a row: rows' whole texts are no
    // least there.
    record("bytes per PgDn, against the least for the changed rows", "least", atMostTimes(1.05),
           {viewer.pageDownBytes, viewer.leastPageDownBytes});
    record("bytes, viewer first page", "less", atMostAnchor, {viewer.firstPageBytes, less.firstPageBytes});
    record("wake-ups/s, viewer waiting", "less", {Goal::atMost, 0}, {viewer.wakeUpsPerSecond, less.wakeUpsPerSecond});
    record("peak RSS KiB, viewer at 16,384 lines after End", "less", atMostAnchor, {viewer.peakRssKiB, less.peakRssKiB});
    const ExitRun viewerEnd = viewerExit(file.dir), lessEnd = lessExit(file.dir, file.lines);
    if (!viewerEnd.complete || !lessEnd.complete) continue;
    record("wake-ups/s, spell panel waiting", "-", {Goal::atMost, 0}, {viewerEnd.spellPanelWakeUps, 0});
    record("bytes at exit", "less", {Goal::below, 100}, {viewerEnd.bytes, lessEnd.bytes});
    record("ms at exit after the last key", "less", {Goal::below, 1}, {viewerEnd.ms, lessEnd.ms});
  }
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
  record("ms a Right/Left key on a 50 MB line (anchor: 50 kB line)", "50 kB line", {Goal::below, 2}, {largeMs, smallMs});
}

// In PENNET's own directory: the start (to the menu), F1 (to the first page) and a signature (from
// its key to the spell panel, the signature and the stamp line appended).
struct FolderRun {
  double startMs = 0, f1Ms = 0, signatureMs = 0;
  bool complete = false;
};

FolderRun folderRun(const TempDir& dir, const std::vector<std::string>& lines) {
  FolderRun run;
  auto start = Clock::now();
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return run;
  run.startMs = millisecondsSince(start);
  waitUntilQuiet(session);
  start = Clock::now();
  session.send(keys::f1);
  if (!pageShows(session, viewerPager.firstRow, viewerPager.pageLines, lines, 1)) return run;
  run.f1Ms = millisecondsSince(start);
  session.send(keys::escape);
  if (!screenShows(session, menuText)) return run;
  waitUntilQuiet(session);
  start = Clock::now();
  session.send("1");
  if (!screenShows(session, spellPanelText)) return run;
  run.signatureMs = millisecondsSince(start);
  run.complete = true;
  return run;
}

void crowdedFolderRound(const TempDir& small, const TempDir& crowded, const std::vector<std::string>& lines) {
  const FolderRun normal = folderRun(small, lines), many = folderRun(crowded, lines);
  if (!normal.complete || !many.complete) {
    std::fprintf(stderr, "folder round incomplete\n");
    return;
  }
  const std::string anchor = "10 entries";
  record("ms, start-up, 100,000 entries in PENNET's folder", anchor, atMostTimes(1.3), {many.startMs, normal.startMs});
  record("ms, F1, 100,000 entries in PENNET's folder", anchor, atMostTimes(1.3), {many.f1Ms, normal.f1Ms});
  record("ms, signature, 100,000 entries in PENNET's folder", anchor, atMostTimes(1.3),
         {many.signatureMs, normal.signatureMs});
}

// The median time of runs of a program to its end, with nothing on its terminal.
double medianScriptedMs(const std::vector<std::string>& argv, const std::string& directory, int runs) {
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

// The same on a pseudo-terminal: from the start until the program has ended and its output is in.
double medianTerminalMs(const std::vector<std::string>& argv, const std::string& directory, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    PtySession session(PtyOptions{.argv = argv, .workingDirectory = directory});
    if (session.waitForExit(5s) != 0) return -1;
    times.push_back(millisecondsSince(start));
  }
  return median(times);
}

// A 50 MB signature: PENNET from its key to the spell panel (the signature and the stamp line
// appended and brought to the disk), beside cat appending the same file and then syncing it, and
// beside cat alone.
void largeSignatureRound(const TempDir& dir) {
  dir.write("reply.msg", "Hello Bob,\n");
  PtySession session(pennetIn(dir.path()));
  if (!screenShows(session, menuText)) return;
  waitUntilQuiet(session);
  const auto start = Clock::now();
  session.send("1");
  if (!screenShows(session, spellPanelText, 60s)) return;
  const double pennetMs = millisecondsSince(start);

  dir.write("copy.msg", "Hello Bob,\n");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, dir.file("copy.msg").c_str(), O_WRONLY | O_APPEND, 0);
  const std::string signature = dir.file("PENNET.001").string();
  char cat[] = "/bin/cat";
  char* argv[] = {cat, const_cast<char*>(signature.c_str()), nullptr};
  const auto catStart = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, cat, &actions, nullptr, argv, environ) != 0) return;
  int status = 0;
  waitpid(pid, &status, 0);
  const double catMs = millisecondsSince(catStart);
  posix_spawn_file_actions_destroy(&actions);
  // PENNET brings the reply to the disk before it goes on; so does this copy.
  dir.write("copy.msg", "Hello Bob,\n");
  const double syncedMs =
      medianScriptedMs({"/bin/sh", "-c", "cat PENNET.001 >> copy.msg && sync copy.msg"}, dir.path().string(), 1);
  // The goal is set against the copy that does the same job; the unsynced copy is shown beside it.
  record("ms, a 50 MB signature appended, anchor: cat >> and sync", "cat >>, sync", atMostTimes(2),
         {pennetMs, syncedMs});
  record("ms, a 50 MB signature appended, beside cat >> unsynced", "cat >>", {Goal::shownOnly, 0}, {pennetMs, catMs});
}

// PENRUN beside the minimal launcher, both running bat.loc's /bin/true with two arguments.
void launcherRound(const TempDir& dir) {
  const std::string directory = dir.path().string();
  const std::vector<std::string> penrun = {PENRUN_BINARY, "reply.msg", "it's"};
  const std::vector<std::string> floor = {MINIMAL_LAUNCHER_BINARY, "reply.msg", "it's"};
  const std::string anchor = "minimal launcher";
  // Paired in small blocks, so that the machine's load falls on both alike.
  std::vector<double> scripted[2], terminal[2];
  for (int block = 0; block < 10; ++block) {
    scripted[0].push_back(medianScriptedMs(penrun, directory, 20));
    scripted[1].push_back(medianScriptedMs(floor, directory, 20));
    terminal[0].push_back(medianTerminalMs(penrun, directory, 5));
    terminal[1].push_back(medianTerminalMs(floor, directory, 5));
  }
  record("ms, PENRUN to the command's end, scripted", anchor, atMostTimes(1.1), {median(scripted[0]), median(scripted[1])});
  record("ms, PENRUN to the command's end, on a terminal", anchor, atMostTimes(1.1),
         {median(terminal[0]), median(terminal[1])});
}

// The editor wrapper on a quick edit, from its start to PENNET's menu, beside the same steps
// written as a shell command line.
void wrapperRound(const TempDir& dir) {
  const std::string home = dir.file("home").string(), reply = dir.file("reply.msg").string();
  const std::string editor = dir.file("quick-edit").string();
  const testing_support::Environment environment = {{"PENNET_HOME", home}, {"VISUAL", editor}, {"EDITOR", editor}};
  const auto toMenu = [&](const std::vector<std::string>& argv) {
    dir.write("reply.msg", "Hello Bob,\n");
    const auto start = Clock::now();
    PtySession session(PtyOptions{.argv = argv, .workingDirectory = dir.path().string(), .environment = environment});
    return screenShows(session, menuText) ? millisecondsSince(start) : -1;
  };
  std::vector<double> wrapper, shell;
  for (int run = 0; run < 10; ++run) {
    wrapper.push_back(toMenu({PENNET_EDITOR_BINARY, reply}));
    shell.push_back(toMenu({"/bin/sh", "-c", "\"$0\" \"$1\" && cd \"$PENNET_HOME\" && exec \"$2\" \"$1\"", editor, reply,
                            PENNET_BINARY}));
  }
  record("ms, the editor wrapper to the menu on a quick edit", "sh -c", {Goal::shownOnly, 0}, {median(wrapper), median(shell)});
}

void printFigures() {
  std::printf("\n%-60s %10s %10s %-17s %7s %-13s %-20s %s\n", "figure", "PENNET", "anchor", "", "ratio", "(spread)",
              "goal", "");
  for (const Figure& figure : figures) {
    std::vector<double> pennet, anchor, ratios;
    for (const Sample& sample : figure.rounds) {
      pennet.push_back(sample.pennet);
      anchor.push_back(sample.anchor);
      if (sample.anchor > 0) ratios.push_back(sample.pennet / sample.anchor);
    }
    // The spread of the ratio over the rounds, or of PENNET's own value where there is no anchor.
    const std::vector<double>& spreadOf = ratios.empty() ? pennet : ratios;
    char spread[64];
    std::snprintf(spread, sizeof spread, "(%.2f-%.2f)", *std::min_element(spreadOf.begin(), spreadOf.end()),
                  *std::max_element(spreadOf.begin(), spreadOf.end()));
    const double ratio = ratios.empty() ? 0.0 : median(ratios);
    const bool met = figure.goal.met(median(pennet), ratio);
    std::printf("%-60s %10.2f %10.2f %-17s %7.2f %-13s %-20s %s\n", figure.name.c_str(), median(pennet), median(anchor),
                figure.anchorName.c_str(), ratio, spread, figure.goal.text(figure.anchorName).c_str(),
                met ? "met" : "MISSED");
  }
}

bool allMet() {
  return std::all_of(figures.begin(), figures.end(), [](const Figure& figure) {
    std::vector<double> pennet, ratios;
    for (const Sample& sample : figure.rounds) {
      pennet.push_back(sample.pennet);
      if (sample.anchor > 0) ratios.push_back(sample.pennet / sample.anchor);
    }
    return figure.goal.met(median(pennet), median(ratios));
  });
}

}  // namespace

// The rounds a run takes: all of them, or those named after the number of rounds.
const std::vector<std::string> roundNames = {"menu", "pager", "long-line", "folder", "signature", "launcher", "wrapper"};

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::vector<std::string> named(argv + std::min(argc, 2), argv + argc);
  for (const std::string& name : named) {
    if (std::find(roundNames.begin(), roundNames.end(), name) == roundNames.end()) {
      std::fprintf(stderr, "no round named %s; the rounds are:", name.c_str());
      for (const std::string& known : roundNames) std::fprintf(stderr, " %s", known.c_str());
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  const auto takes = [&named](const std::string& name) {
    return named.empty() || std::find(named.begin(), named.end(), name) != named.end();
  };
  std::printf("PENNET and PENRUN beside less, dialog and a minimal launcher: %d rounds, 80x25 pseudo-terminal\n",
              rounds);
  std::printf("setting up the list files, the long lines and the crowded folder...\n");
  std::fflush(stdout);

  std::deque<ListFile> listFiles;
  if (takes("pager")) {
    listFiles.emplace_back("varied text", variedLines(cappedLines), true);
    listFiles.emplace_back("digit-only lines", digitLines(cappedLines), true);
    listFiles.emplace_back("16,384 lines of 10,000 chars", wideLines(cappedLines), false);
  }
  for (ListFile& file : listFiles) {
    writeSetUp(file.dir, "true\n;\n;\n;\n;\n");
    file.dir.write("pennet.lst", joined(file.lines));
  }

  TempDir smallLineDir, largeLineDir;
  const std::string smallLine = words(50'000), largeLine = takes("long-line") ? words(50'000'000) : "";
  writeSetUp(smallLineDir, ";\n;\n;\n;\n;\n");
  writeSetUp(largeLineDir, ";\n;\n;\n;\n;\n");
  smallLineDir.write("pennet.lst", smallLine + "\nsecond line\n");
  largeLineDir.write("pennet.lst", largeLine + "\nsecond line\n");

  // PENNET's own folder, with its set-up and a few other files, and with 100,000 of them.
  TempDir small, crowded;
  const std::vector<std::string> folderLines = variedLines(200);
  for (const TempDir* dir : {&small, &crowded}) {
    writeSetUp(*dir, "true\n;\n;\n;\nTEXT= - signed\n");
    dir->write("pennet.lst", joined(folderLines));
  }
  for (int entry = 0; entry < 5; ++entry) small.write("entry" + std::to_string(entry), "");
  for (int entry = 0; takes("folder") && entry < 100'000; ++entry) {
    const int fd = open(crowded.file("entry" + std::to_string(entry)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) close(fd);
  }

  TempDir largeSignature;
  writeSetUp(largeSignature, "true\n;\n;\n;\n;\n");
  if (takes("signature")) largeSignature.write("PENNET.001", joined(variedLines(1'000'000)));

  TempDir launcher;
  launcher.write("bat.loc", "/bin/true\n");

  TempDir wrapper;
  writeSetUp(wrapper, ";\n;\n;\n;\n;\n");
  wrapper.write("home/PENNET.CFG", ";\n;\n;\n;\n;\n");
  wrapper.write("home/PENNET.001", "-- \nAlice\n");
  wrapper.write("quick-edit", "#!/bin/sh\necho 'See you.' >> \"$1\"\n");
  std::filesystem::permissions(wrapper.file("quick-edit"), std::filesystem::perms::owner_all);

  for (int round = 1; round <= rounds; ++round) {
    std::printf("round %d...\n", round);
    std::fflush(stdout);
    if (takes("menu")) menuRound();
    if (takes("pager")) pagerRound(listFiles);
    if (takes("long-line")) longLineRound(smallLineDir, smallLine, largeLineDir, largeLine);
    if (takes("folder")) crowdedFolderRound(small, crowded, folderLines);
    if (takes("signature")) largeSignatureRound(largeSignature);
    if (takes("launcher")) launcherRound(launcher);
    if (takes("wrapper")) wrapperRound(wrapper);
  }
  printFigures();
  const bool met = allMet();
  std::printf("\n%s\n", met ? "every goal met (medians over the rounds)" : "some goals missed (medians over the rounds)");
  return met ? 0 : 1;
}
