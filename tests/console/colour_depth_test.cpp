// How many colours the terminal is taken to have, from COLORTERM, TERM and its terminfo entry.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/posix/host_terminal.h"
#include "console/posix/terminfo.h"
#include "harness/temp_dir.h"

namespace {

using console::ColourDepth;

void appendLittleEndian(std::string& out, std::int64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A compiled terminfo entry with one boolean and 14 numbers, `colors` (the 14th) set to `colours`;
// numbers of 16 bits, or of 32 bits in the extended format.
std::string compiledEntry(const std::string& names, std::int64_t colours, bool wideNumbers = false) {
  const int width = wideNumbers ? 4 : 2;
  std::string entry;
  for (std::int64_t field : {wideNumbers ? 01036 : 0432, static_cast<int>(names.size() + 1), 1, 14, 0, 0}) {
    appendLittleEndian(entry, field, 2);
  }
  entry += names + '\0';
  entry += '\1';                         // one boolean
  if (entry.size() % 2 != 0) entry += '\0';  // numbers start on an even byte
  for (int number = 0; number < 13; ++number) appendLittleEndian(entry, 80, width);
  appendLittleEndian(entry, colours, width);
  return entry;
}

TEST(Terminfo, ColoursOfACompiledEntry) {
  EXPECT_EQ(console::host::coloursOfEntry(compiledEntry("odd|x", 256)), 256);    // padded before the numbers
  EXPECT_EQ(console::host::coloursOfEntry(compiledEntry("even|xy", 8)), 8);
  EXPECT_EQ(console::host::coloursOfEntry(compiledEntry("direct", 1 << 24, true)), 1 << 24);
  EXPECT_EQ(console::host::coloursOfEntry(compiledEntry("absent", -1)), std::nullopt);
  EXPECT_EQ(console::host::coloursOfEntry(compiledEntry("cut", 256).substr(0, 30)), std::nullopt);
  EXPECT_EQ(console::host::coloursOfEntry("not a terminfo entry"), std::nullopt);
}

struct DepthCase {
  const char* colorTerm;
  const char* term;
  ColourDepth depth;
};

// Entries in the test's own terminfo directories: "fancy" says 256 colours, "direct" 2^24, "plain"
// 8, and "hexed" sits in a folder named by its first letter's code.
const DepthCase depthCases[] = {
    {"truecolor", "xterm", ColourDepth::trueColour},
    {"24bit", nullptr, ColourDepth::trueColour},
    {nullptr, "xterm-256color", ColourDepth::palette256},     // no entry: the name says it
    {nullptr, "screen.xterm-256color", ColourDepth::palette256},
    {nullptr, "fancy", ColourDepth::palette256},               // the entry says it
    {nullptr, "hexed", ColourDepth::palette256},
    {nullptr, "direct", ColourDepth::trueColour},
    {nullptr, "plain", ColourDepth::ansi16},
    {nullptr, "unknown", ColourDepth::ansi16},
    {nullptr, "../f/fancy", ColourDepth::ansi16},              // a path is not a terminal's name
    {nullptr, nullptr, ColourDepth::ansi16},
    {"yes", "plain", ColourDepth::ansi16},
};

class ColourDepthFromEnvironment : public testing::Test {
 protected:
  ColourDepthFromEnvironment() {
    for (const char* name : {"COLORTERM", "TERM", "TERMINFO", "TERMINFO_DIRS", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    own_.write("f/fancy", compiledEntry("fancy|256 colours", 256));
    listed_.write("d/direct", compiledEntry("direct|direct colour", 1 << 24, true));
    listed_.write("p/plain", compiledEntry("plain|8 colours", 8));
    listed_.write("68/hexed", compiledEntry("hexed", 256));
    set("TERMINFO", own_.path().c_str());
    set("TERMINFO_DIRS", listed_.path().c_str());
    set("HOME", own_.path().c_str());
  }
  ~ColourDepthFromEnvironment() override {
    for (const auto& [name, value] : saved_) set(name, value ? value->c_str() : nullptr);
  }
  static void set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  testing_support::TempDir own_;
  testing_support::TempDir listed_;
};

TEST_F(ColourDepthFromEnvironment, ColorTermThenTerminfoThenTheName) {
  for (const DepthCase& c : depthCases) {
    set("COLORTERM", c.colorTerm);
    set("TERM", c.term);
    EXPECT_EQ(console::host::terminalFromEnvironment().render.colours, c.depth)
        << (c.colorTerm ? c.colorTerm : "-") << " " << (c.term ? c.term : "-");
  }
}

}  // namespace

// Whether an erase fills in the colours set, from the system's own entries: GNU screen erases in
// its default colours unless its -bce entry says otherwise.
TEST(Terminfo, BackgroundColourEraseOfTheSystemsEntries) {
  struct Case {
    const char* term;
    bool erasesInColour;
  };
  for (auto [term, erasesInColour] : {Case{"xterm-256color", true}, Case{"screen", false}, Case{"screen-bce", true}}) {
    const auto entry = console::host::terminfoEntry(term);
    if (!entry) GTEST_SKIP() << "no terminfo entry for " << term;
    EXPECT_EQ(console::host::backgroundColourEraseOfEntry(*entry), erasesInColour) << term;
  }
}

// Whether a glyph in the last column waits to wrap, from the system's own entries: `ansi` and
// `dumb` wrap at once (`am` without `xenl`).
TEST(Terminfo, PendingWrapOfTheSystemsEntries) {
  struct Case {
    const char* term;
    bool pendingWrap;
  };
  for (auto [term, pendingWrap] : {Case{"xterm-256color", true}, Case{"linux", true}, Case{"ansi", false}, Case{"dumb", false}}) {
    const auto entry = console::host::terminfoEntry(term);
    if (!entry) GTEST_SKIP() << "no terminfo entry for " << term;
    EXPECT_EQ(console::host::pendingWrapOfEntry(*entry), pendingWrap) << term;
  }
}

// Whether the terminal can move its cursor, from the system's own entries.
TEST(Terminfo, CursorAddressingOfTheSystemsEntries) {
  struct Case {
    const char* term;
    bool addressing;
  };
  for (auto [term, addressing] : {Case{"xterm", true}, Case{"dumb", false}}) {
    const auto entry = console::host::terminfoEntry(term);
    if (!entry) GTEST_SKIP() << "no terminfo entry for " << term;
    EXPECT_EQ(console::host::cursorAddressingOfEntry(*entry), addressing) << term;
  }
  EXPECT_FALSE(console::host::cursorAddressingOfEntry("not a terminfo entry"));
}
