/*
 * Runs a program on a pseudo-terminal, so that a test can type to it and look at the screen it
 * draws. Bytes read from the master side are kept raw in output_ and also fed to a libvterm
 * emulator, from which the queries about cells, cursor and pen are answered. The emulator's
 * replies to the program go into toProgram_, the buffer that send fills too, and flushToProgram
 * writes it out. No thread works in the background: the picture advances only when update runs, so
 * a test waits with waitFor or a method built on it before it looks.
 */
#include "harness/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Longest single wait on the terminal, so a wait notices the program's end promptly.
constexpr auto kPollSlice = 20ms;
// A program that has ended may leave others holding the terminal open; its output counts as
// complete once the terminal has been quiet this long.
constexpr auto kQuietAfterExit = 50ms;

// Picks the shortest UTF-8 form by range, six bits to each following byte: U+2500 lies below
// 0x10000 and becomes E2 94 80.
void appendUtf8(std::string& out, char32_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  auto byte = [](std::uint32_t value) { return static_cast<char>(value); };
  if (code < 0x80) {
    out += byte(code);
  } else if (code < 0x800) {
    out += byte(0xC0 | (code >> 6));
    out += byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += byte(0xE0 | (code >> 12));
    out += byte(0x80 | ((code >> 6) & 0x3F));
    out += byte(0x80 | (code & 0x3F));
  } else {
    out += byte(0xF0 | (code >> 18));
    out += byte(0x80 | ((code >> 12) & 0x3F));
    out += byte(0x80 | ((code >> 6) & 0x3F));
    out += byte(0x80 | (code & 0x3F));
  }
}

// When the text is empty or all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so
// everything is erased.
std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

// Owns the libvterm terminal; the screen is part of it and goes with vterm_free. libvterm holds
// this object's address for its callbacks, so it must stay where it is, and it is neither copied
// nor moved.
struct PtySession::Emulator {
  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;
  std::string* replies = nullptr;  // the emulator's answers, on their way to the program
  bool answers = true;
  std::string title;
  int bells = 0;
  bool cursorVisible = true;

  Emulator(int rows, int columns, std::string* replyBuffer) : replies(replyBuffer) {
    terminal = vterm_new(rows, columns);
    if (terminal == nullptr) throw std::runtime_error("cannot create the terminal emulator");
    vterm_set_utf8(terminal, 1);
    vterm_output_set_callback(terminal, &Emulator::onOutput, this);
    screen = vterm_obtain_screen(terminal);
    // Static because libvterm keeps the pointer and does not copy the table.
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &Emulator::onTermProp,
        .bell = &Emulator::onBell,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // A screen must be reset once before use. The callbacks are set first, so the properties this
    // reset sets already reach onTermProp.
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(terminal); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  static void onOutput(const char* bytes, size_t length, void* user) {
    auto& self = *static_cast<Emulator*>(user);
    // With answers off the replies are dropped, and the program meets a terminal that stays silent
    // when queried.
    if (self.answers) self.replies->append(bytes, length);
  }
  static int onTermProp(VTermProp property, VTermValue* value, void* user) {
    auto& self = *static_cast<Emulator*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) self.cursorVisible = value->boolean != 0;
    if (property == VTERM_PROP_TITLE) self.title = value->string != nullptr ? value->string : "";
    return 1;
  }
  static int onBell(void* user) {
    ++static_cast<Emulator*>(user)->bells;
    return 1;
  }

  // Rows and columns count from 1 here and from 0 in libvterm: row 25, column 80 is VTermPos{24,
  // 79}. The size is asked afresh each time, so the bounds hold after a resize.
  VTermScreenCell cellAt(int row, int column) const {
    int rows = 0, columns = 0;
    vterm_get_size(terminal, &rows, &columns);
    if (row < 1 || row > rows || column < 1 || column > columns) {
      throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                              std::to_string(column));
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }

  ColourChoice choice(VTermColor colour, bool foreground) const {
    // The default flag stands beside the colour's indexed or RGB type, so it is tested first;
    // otherwise a default colour would pass for one the program chose.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return {};
    if (VTERM_COLOR_IS_INDEXED(&colour)) return {.kind = ColourChoice::indexed, .index = colour.indexed.idx};
    return {.kind = ColourChoice::direct, .rgb = {colour.rgb.red, colour.rgb.green, colour.rgb.blue}};
  }

};

PtySession::PtySession(const PtyOptions& options)
    : emulator_(std::make_unique<Emulator>(options.rows, options.columns, &toProgram_)) {
  emulator_->answers = options.answersQueries;
  // Built before vfork: until it execs or exits, the child runs in this process's own memory,
  // where allocating could upset the parent.
  const ExecImage image(options.argv, options.environment, options.workingDirectory);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // vfork, not fork: a fork copies the page tables of this process, which in a benchmark holds
  // hundreds of megabytes, and that would add tens of milliseconds, never the same, to every start
  // that it times. The child only makes the terminal its own and calls execInChild.
  pid_ = vfork();
  if (pid_ == 0) {
    // Only a session leader can take a controlling terminal, so setsid comes before TIOCSCTTY. It
    // also gives the child the process group that killAndReap signals.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard) dup2(slave, standard);
    if (slave > STDERR_FILENO) close(slave);
    image.execInChild();
  }
  const int spawnError = errno;
  // While this process held the slave open, reading the master would never report the terminal's
  // end. errno is saved above because close may change it.
  close(slave);
  if (pid_ < 0) {
    close(master_);
    throw std::runtime_error(std::string("vfork failed: ") + std::strerror(spawnError));
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// Needed for a program that has ended as well: endedStatus leaves it a zombie, and it is reaped
// only here.
PtySession::~PtySession() {
  killAndReap(pid_);
  close(master_);
}

// What the terminal has no room for stays queued in toProgram_ and goes out with a later update.
void PtySession::send(std::string_view bytes) {
  toProgram_.append(bytes);
  flushToProgram();
}

void PtySession::resize(int rows, int columns) {
  update();  // what was drawn for the old size lands on the old size
  vterm_set_size(emulator_->terminal, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // When the size differs, the kernel sends SIGWINCH to the foreground process group. The emulator
  // has its new size by then, so the redraw lands on the new grid.
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::signal(int signalNumber) {
  // exitStatus_ is only as fresh as the last update, but a program that has ended since is still
  // an unreaped zombie, so its pid cannot belong to another process.
  if (!exitStatus_) kill(pid_, signalNumber);
}

// The condition is tested after an update and before the deadline is looked at, so even a timeout
// of 0 gets one look. On a quiet terminal, 50 ms are waited in slices of about 20, 20 and 10.
bool PtySession::waitFor(const std::function<bool(const PtySession&)>& condition,
                         std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    update();
    if (condition(*this)) return true;
    if (exitStatus_ && outputClosed_) return false;  // nothing can change any more
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return false;
    pump(std::min<std::chrono::milliseconds>(left, kPollSlice));
  }
}

// rowText drops trailing blanks, so a text that ends in a blank matches only where something
// follows it. A row off the screen throws out_of_range instead of timing out.
bool PtySession::waitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor(
      [&](const PtySession& self) { return self.rowText(row).find(text) != std::string::npos; },
      timeout);
}

bool PtySession::waitForScreenText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor(
      [&](const PtySession& self) {
        for (int row = 1; row <= self.rows(); ++row) {
          if (self.rowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

// The timeout bounds only the wait for the program's end; taking in the rest of its output may
// last longer.
std::optional<int> PtySession::waitForExit(std::chrono::milliseconds timeout) {
  if (!waitFor([](const PtySession& self) { return self.exitStatus_.has_value(); }, timeout)) {
    return std::nullopt;
  }
  // Take in the output still on its way; the end of the terminal (EIO) or a quiet spell ends it.
  while (!outputClosed_) {
    const auto before = output_.size();
    pump(kQuietAfterExit);
    if (!outputClosed_ && output_.size() == before) break;
  }
  return exitStatus_;
}

void PtySession::update() {
  // Reading comes first, so that replies the emulator makes to this output are sent in the same
  // update.
  while (readAvailable()) {
  }
  flushToProgram();
  checkEnded();
}

// Waits up to `wait` for output (or for room for pending input), then takes what has come.
void PtySession::pump(std::chrono::milliseconds wait) {
  // Polling a terminal that has hung up returns at once and would make the wait a busy loop, hence
  // the short sleep.
  if (outputClosed_) {
    // The terminal has nothing more to say; only the program's end is still awaited.
    usleep(1000);
  } else {
    // Room for writing is asked for only while input is pending; a terminal nearly always has
    // room, and poll would return at once.
    pollfd terminal{master_, static_cast<short>(POLLIN | (toProgram_.empty() ? 0 : POLLOUT)), 0};
    poll(&terminal, 1, static_cast<int>(wait.count()));
  }
  update();
}

// Reads one chunk of output into the emulator; false when nothing more is there now.
bool PtySession::readAvailable() {
  if (outputClosed_) return false;
  std::array<char, 65536> buffer;
  const ssize_t got = read(master_, buffer.data(), buffer.size());
  if (got > 0) {
    output_.append(buffer.data(), static_cast<std::size_t>(got));
    // This may call back into onOutput, onTermProp and onBell. An escape sequence cut by the end
    // of a chunk is completed by the next, as the emulator keeps its parser state.
    vterm_input_write(emulator_->terminal, buffer.data(), static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && errno == EINTR) return true;
  if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) outputClosed_ = true;  // EIO: closed
  return false;
}

void PtySession::flushToProgram() {
  while (!toProgram_.empty()) {
    const ssize_t written = write(master_, toProgram_.data(), toProgram_.size());
    if (written > 0) {
      toProgram_.erase(0, static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // A full terminal keeps the rest queued; after another error nobody will read it, so it is
      // dropped.
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) toProgram_.clear();  // gone
      return;
    }
  }
}

void PtySession::checkEnded() {
  if (!exitStatus_) exitStatus_ = endedStatus(pid_);
}

int PtySession::rows() const {
  int rows = 0, columns = 0;
  vterm_get_size(emulator_->terminal, &rows, &columns);
  return rows;
}

int PtySession::columns() const {
  int rows = 0, columns = 0;
  vterm_get_size(emulator_->terminal, &rows, &columns);
  return columns;
}

std::string PtySession::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns(); ++column) {
    const VTermScreenCell cell = emulator_->cellAt(row, column);
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide glyph
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // A cell may hold combining marks after its base character; the list ends at a 0 or when the
    // cell is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      appendUtf8(text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  return withoutTrailingBlanks(std::move(text));
}

// Empty rows at the bottom are dropped, those between are kept: rows A, empty, B, empty give
// "A\n\nB\n". A blank screen gives an empty string.
std::string PtySession::screenText() const {
  std::vector<std::string> lines;
  for (int row = 1; row <= rows(); ++row) lines.push_back(rowText(row));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Index 9 is ANSI bright red and gives PC colour 12; index 130 gives 6 through pcOf256; index 200
// is nobody's nearest entry and gives kNotAPcColour. A direct colour must equal a VGA entry
// exactly.
int pcColour(const ColourChoice& choice) {
  switch (choice.kind) {
    case ColourChoice::terminalDefault:
      return kDefaultColour;
    case ColourChoice::indexed:
      if (choice.index < 16) return pcOfAnsi(choice.index);
      return pcOf256(choice.index).value_or(kNotAPcColour);
    case ColourChoice::direct:
      break;
  }
  const auto exact = std::find(kVgaPalette.begin(), kVgaPalette.end(), choice.rgb);
  return exact == kVgaPalette.end() ? kNotAPcColour : static_cast<int>(exact - kVgaPalette.begin());
}

// Reverse is only reported: the two colours are not swapped for it. Of a cell with combining
// marks, only the base character is given.
CellView PtySession::cell(int row, int column) const {
  const VTermScreenCell cell = emulator_->cellAt(row, column);
  CellView view;
  view.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  view.foregroundChoice = emulator_->choice(cell.fg, true);
  view.backgroundChoice = emulator_->choice(cell.bg, false);
  view.foreground = pcColour(view.foregroundChoice);
  view.background = pcColour(view.backgroundChoice);
  view.blink = cell.attrs.blink != 0;
  view.bold = cell.attrs.bold != 0;
  view.reverse = cell.attrs.reverse != 0;
  return view;
}

// The colours and attributes that the next printed character would get. Character and reverse are
// not asked for and keep CellView's initial values.
CellView PtySession::pen() const {
  const VTermState* state = vterm_obtain_state(emulator_->terminal);
  VTermValue foreground{}, background{}, blink{}, bold{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  CellView view;
  view.foregroundChoice = emulator_->choice(foreground.color, true);
  view.backgroundChoice = emulator_->choice(background.color, false);
  view.foreground = pcColour(view.foregroundChoice);
  view.background = pcColour(view.backgroundChoice);
  view.blink = blink.boolean != 0;
  view.bold = bold.boolean != 0;
  return view;
}

std::pair<int, int> PtySession::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->terminal), &position);
  return {position.row + 1, position.col + 1};
}

bool PtySession::cursorVisible() const { return emulator_->cursorVisible; }
std::string PtySession::title() const { return emulator_->title; }
int PtySession::bells() const { return emulator_->bells; }
const std::string& PtySession::output() const { return output_; }
pid_t PtySession::pid() const { return pid_; }
std::optional<int> PtySession::exitStatus() const { return exitStatus_; }

termios PtySession::terminalModes() const {
  termios modes{};
  // On Linux the master reports the modes of the slave side, which are those the program has set.
  if (tcgetattr(master_, &modes) != 0) {
    throw std::runtime_error(std::string("tcgetattr failed: ") + std::strerror(errno));
  }
  return modes;
}

// A key pressed before the program waits for one may be lost, so it is pressed again, up to 50
// times with 200 ms each, about 10 seconds in all.
std::optional<int> pressKeyUntilExit(PtySession& session) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    session.send("x");
    if (auto status = session.waitForExit(200ms)) return status;
  }
  return std::nullopt;
}

}  // namespace testing_support
