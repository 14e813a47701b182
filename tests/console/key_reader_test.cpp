// Keys read from a descriptor: the lone ESC of a terminal, a script's line feeds and its end, and
// a cursor position report taken out of the keys. A pipe stands in for the keyboard.
#include "console/posix/key_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/pc_keys.h"
#include "console/posix/host_terminal.h"

namespace {

using namespace std::chrono_literals;
using console::Text;
using console::host::KeyReader;
using Keys = std::vector<Text>;

class Keyboard {
 public:
  Keyboard() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
  }
  ~Keyboard() {
    close(readEnd_);
    closeWriter();
  }
  void type(std::string_view bytes) { ASSERT_EQ(write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void closeWriter() {
    if (writeEnd_ >= 0) close(writeEnd_);
    writeEnd_ = -1;
  }
  int fd() const { return readEnd_; }

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

// Reads until a key comes or the input ends; never a fixed sleep.
console::KeyInput readSome(KeyReader& reader) {
  console::KeyInput input;
  for (int attempt = 0; attempt < 100 && input.keys.empty() && !input.ended; ++attempt) input = reader.read(50ms);
  return input;
}

TEST(KeyReaderScript, TakesOneKeyAtATimeButEveryWaitingKeyWhenAskedForThem) {
  Keyboard keyboard;
  keyboard.type("12\033[21~3");
  KeyReader reader(keyboard.fd(), false);
  // One key's bytes at a time: what follows stays in the pipe for a child.
  EXPECT_EQ(readSome(reader).keys, Keys{"1"});
  // A pause takes everything that came before it, so that none of it cuts the pause short.
  EXPECT_EQ(reader.readWaiting().keys, (Keys{"2", console::keyText(console::PcKey::f10), "3"}));
  EXPECT_EQ(reader.readWaiting().keys, Keys{});
}

TEST(KeyReaderTerminal, LoneEscapeWaitsForMoreThenBecomesEscOnALaterCall) {
  Keyboard keyboard;
  KeyReader reader(keyboard.fd(), true);
  keyboard.type("\x1b");
  EXPECT_EQ(reader.read(0ms).keys, Keys{});  // it may still be the start of a sequence
  EXPECT_EQ(readSome(reader).keys, Keys{"\x1b"});
}

TEST(KeyReaderTerminal, EscapeWithItsSequenceIsOneKey) {
  Keyboard keyboard;
  KeyReader reader(keyboard.fd(), true);
  keyboard.type("\x1b[A\r");
  EXPECT_EQ(readSome(reader).keys, (Keys{std::string("\0\x48", 2), "\r"}));
}

TEST(KeyReaderTerminal, CursorReportIsTakenOutOfTheKeysAroundIt) {
  Keyboard keyboard;
  KeyReader reader(keyboard.fd(), true);
  keyboard.type("a\x1b[5;17Rb");
  EXPECT_EQ(reader.awaitCursorReport(1s), (std::pair{5, 17}));
  EXPECT_EQ(readSome(reader).keys, (Keys{"a", "b"}));
}

TEST(KeyReaderTerminal, NoCursorReportWithinTheLimitGivesNothing) {
  Keyboard keyboard;
  KeyReader reader(keyboard.fd(), true);
  EXPECT_EQ(reader.awaitCursorReport(20ms), std::nullopt);
  keyboard.type("z");
  EXPECT_EQ(readSome(reader).keys, Keys{"z"});
}

// A slow terminal's answer that comes after the limit is no key, and no answer to a later question.
TEST(KeyReaderTerminal, LateCursorReportIsDroppedNotTakenAsTheNextAnswer) {
  Keyboard keyboard;
  KeyReader reader(keyboard.fd(), true);
  EXPECT_EQ(reader.awaitCursorReport(20ms), std::nullopt);
  keyboard.type("\x1b[3;4Rz");
  EXPECT_EQ(readSome(reader).keys, Keys{"z"});
  EXPECT_EQ(reader.awaitCursorReport(20ms), std::nullopt);
  keyboard.type("\x1b[7;8R");
  EXPECT_EQ(reader.awaitCursorReport(1s), (std::pair{7, 8}));
}

TEST(KeyReaderScript, LineFeedIsEnterAndTheEndComesAfterTheLastKeys) {
  Keyboard keyboard;
  KeyReader reader(keyboard.fd(), false);
  keyboard.type("3\n\x1b");
  keyboard.closeWriter();
  Keys keys;
  console::KeyInput input;
  for (int call = 0; call < 10 && !input.ended; ++call) {
    input = reader.read(50ms);
    EXPECT_FALSE(input.ended && !input.keys.empty()) << "the end is reported on its own";
    keys.insert(keys.end(), input.keys.begin(), input.keys.end());
  }
  EXPECT_TRUE(input.ended);
  EXPECT_EQ(keys, (Keys{"3", "\r", "\x1b"}));
  EXPECT_TRUE(reader.read(0ms).ended);
}

TEST(KeyReaderScript, ScriptWithoutBytesEndsAtOnce) {
  Keyboard keyboard;
  keyboard.closeWriter();
  KeyReader reader(keyboard.fd(), false);
  EXPECT_TRUE(readSome(reader).ended);
}

// Puts back the signal dispositions a test changed, so later tests in the same process find the
// ones they expect.
class SavedDispositions {
 public:
  SavedDispositions() {
    for (std::size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], nullptr, &saved_[i]);
  }
  ~SavedDispositions() {
    for (std::size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &saved_[i], nullptr);
  }

 private:
  const std::array<int, 5> signals_{SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGPIPE};
  std::array<struct sigaction, 5> saved_{};
};

TEST(KeyReaderSignals, ASignalEndsAWaitWithoutLimitEvenWhenItCameJustBeforeTheWait) {
  SavedDispositions saved;
  Keyboard keyboard;
  console::host::TerminalMode mode(false, false);  // records the signals
  KeyReader reader(keyboard.fd(), true);
  for (int round = 0; round < 2; ++round) {
    raise(SIGWINCH);  // already recorded when the wait begins
    const auto start = std::chrono::steady_clock::now();
    const console::KeyInput input = reader.read(console::waitWithoutLimit);
    EXPECT_TRUE(input.keys.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, console::waitWithoutLimit) << round;
    EXPECT_TRUE(console::host::takeResize());
  }
}

// --- What the environment says about the terminal ---------------------------------------------

struct EnvironmentCase {
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  const char* colorTerm;
  bool utf8;
  bool trueColour;
};

const EnvironmentCase environmentCases[] = {
    {nullptr, nullptr, "C.UTF-8", nullptr, true, false},
    {nullptr, nullptr, "en_GB.utf8", "truecolor", true, true},
    {nullptr, nullptr, "C", "24bit", false, true},
    {nullptr, nullptr, nullptr, "256color", false, false},
    {"C", nullptr, "en_US.UTF-8", nullptr, false, false},  // LC_ALL wins
    {nullptr, "de_DE.UTF-8", "C", nullptr, true, false},   // then LC_CTYPE
    {"", nullptr, "C.UTF-8", nullptr, true, false},         // an empty one does not count
};

void setOrClear(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEST(RenderOptionsFromEnvironment, LocaleChoosesGlyphsAndColorTermTrueColour) {
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "COLORTERM", "TERM", "NO_COLOR"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  setOrClear("TERM", nullptr);
  setOrClear("NO_COLOR", nullptr);
  for (const EnvironmentCase& c : environmentCases) {
    setOrClear("LC_ALL", c.lcAll);
    setOrClear("LC_CTYPE", c.lcCtype);
    setOrClear("LANG", c.lang);
    setOrClear("COLORTERM", c.colorTerm);
    const console::RenderOptions options = console::host::terminalFromEnvironment().render;
    EXPECT_EQ(options.utf8, c.utf8) << (c.lang ? c.lang : "-") << " " << (c.lcCtype ? c.lcCtype : "-");
    EXPECT_EQ(options.colours == console::ColourDepth::trueColour, c.trueColour) << (c.colorTerm ? c.colorTerm : "-");
  }
  // NO_COLOR, set and not empty, wins over every colour depth.
  for (const auto& [noColor, none] : {std::pair{"1", true}, {"", false}}) {
    setOrClear("COLORTERM", "truecolor");
    setOrClear("NO_COLOR", noColor);
    const console::RenderOptions options = console::host::terminalFromEnvironment().render;
    EXPECT_EQ(options.colours == console::ColourDepth::none, none) << '"' << noColor << '"';
  }
  setOrClear("NO_COLOR", nullptr);
  for (const auto& [name, value] : saved) setOrClear(name, value ? value->c_str() : nullptr);
}

}  // namespace
