// PENNET, the reply finisher: the job of a run and its stages.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/charset.h"
#include "console/host_path.h"
#include "console/program.h"
#include "console/text.h"

namespace finisher {

using console::Services;
using console::Text;

// What a run works on: the reply, where PENNET runs and what its PENNET.CFG says. Set only by
// the start-up pass; read by every later stage.
struct Job {
  // The reply's DOS path, and the file the command line named for it.
  console::NamedPath reply;
  Text currentDirectory;
  Text configurationFilePath;
  std::array<Text, 5> configurationLines;  // lines 1 to 5 of PENNET.CFG, by position
  bool spellCheck = false;
  // The charset a UTF-8 signature is written in (PENNET_REPLY_CHARSET); unset, signatures are
  // copied byte for byte.
  std::optional<console::Charset> replyCharset;
  // A line for the person at the menu (what became of a signing that was cut short), or empty.
  Text notice;
};

// The file numbers of the finisher's files.
inline constexpr int signatureFileNumber = 1;
inline constexpr int replyFileNumber = 2;
inline constexpr int configurationFileNumber = 4;
inline constexpr int listFileNumber = 7;

// The whole program: the start-up pass and the main menu, again at every restart.
void run(Services& services);

// Sets the job; ends the program through the missing-configuration notice.
void startUpPass(Services& services, Job& job);
// What the menu's key loop ended with: a side trip after which the program starts again, or the
// reply finished (the exit sequence shown).
enum class MenuEnd { restart, finished };
// Draws the main screen and runs the key loop until a key leads somewhere.
MenuEnd mainMenu(Services& services, const Job& job);
// Opens the reply for appending and copies the chosen (or fallback) signature file into it;
// returns the byte offset at which the signature starts.
std::int64_t appendSignature(Services& services, const Job& job, const Text& signatureCode);
// The signature file that a signature code names, in the current directory.
Text signatureFileOf(const Job& job, const Text& signatureCode);
// Appends the stamp line and closes all files.
void writeStampLine(Services& services, const Job& job);
// The spell-checker panel when configured, then the exit sequence, after which the program ends:
// the menu's roads return to the main flow, which ends; any other road ends with endProgram.
// After a signature, the checker finds the offset at which it starts in its environment
// (signedFromVariable).
void offerSpellCheck(Services& services, const Job& job, std::optional<std::int64_t> signedFrom);
inline constexpr std::string_view signedFromVariable = "PENNET_SIGNED_FROM";
// The full-screen viewer of a list file.
void viewListFile(Services& services, const Text& fileName);
struct ClockColours {
  int foreground = 15;
  int background = 0;
  // The number line 5 names, taken to a whole number, when it is no colour and the colour above
  // is the fallback.
  std::optional<double> foregroundNotAColour, backgroundNotAColour;
};
// The clock's colours as configuration line 5 names them.
ClockColours clockColoursOf(const Text& configurationLine5);
// The clock at row 3, column 59; returns how long until it shows the next second.
std::chrono::milliseconds showClock(Services& services, ClockColours colours);

// The stamp line's tag, date field, time field and text field as configuration lines 2 to 4 make
// them; joined, they are cut to the first stampLineLimit characters.
std::array<Text, 4> stampLineParts(const std::array<Text, 5>& configurationLines, const Text& dateText,
                                   const Text& timeOfDay);
inline constexpr long stampLineLimit = 75;

// The 12-hour form of an hh:mm:ss time of day: "hh:mm AM", or "hh:mm:ss AM" with seconds.
enum class Seconds { leftOut, shown };
Text twelveHourTime(const Text& timeOfDay, Seconds seconds);

}  // namespace finisher
