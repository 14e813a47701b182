// Appending the chosen signature file to the message file.
#include <array>
#include <chrono>
#include <optional>

#include "finisher/finisher.h"
#include "finisher/internal.h"

namespace finisher {

namespace {

const Text fallbackSignatureFile = "PENNET.001";

// The signature line table: lines are stored slot by slot as they are copied. A longer file is
// copied whole, the table's slots being used again from the first, so no slot past the last exists.
constexpr std::size_t signatureTableSlots = 25;

// How often a signature that waits for another appender tries again.
constexpr std::chrono::milliseconds lockRetryWait{50};

// The chosen signature file, else the fallback under its bare name, else nothing.
std::optional<Text> findSignatureFile(console::System& system, const RunWideValues& values, const Text& signatureCode) {
  const Text chosen = values.currentDirectory + "\\" + "PENNET." + signatureCode;
  if (system.fileExists(chosen, anyFileAttributes)) return chosen;
  if (system.fileExists(fallbackSignatureFile, anyFileAttributes)) return fallbackSignatureFile;
  return std::nullopt;
}

// True when the open signature file reads as UTF-8 text; it is read through once and left at its
// start again.
bool signatureIsUtf8(console::Files& files, console::Console& console) {
  console::Utf8Scan scan;
  while (scan.valid() && !files.atEndOfFile(signatureFileNumber)) {
    console.checkStop();
    scan.take(files.readLine(signatureFileNumber));
    scan.endLine();
  }
  files.seekToByte(signatureFileNumber, 1);
  return scan.isUtf8Text();
}

// A UTF-8 signature goes into the reply in the reply's charset when one is set; every other file
// is copied byte for byte, since its charset cannot be known.
void copySignature(console::Files& files, console::Console& console, std::optional<console::Charset> replyCharset) {
  const bool convert = replyCharset && signatureIsUtf8(files, console);
  std::array<Text, signatureTableSlots> table;
  for (std::size_t n = 0; !files.atEndOfFile(signatureFileNumber); ++n) {
    console.checkStop();
    Text& slot = table[n % signatureTableSlots];
    slot = files.readLine(signatureFileNumber);
    files.writeLine(messageFileNumber, convert ? console::convertUtf8(slot, *replyCharset) : slot);
  }
}

[[noreturn]] void missingSignatureBox(Services& services) {
  auto& console = services.console;
  console.setColours(14, 4);
  console.drawFrame(30, 50, 14, 21);
  for (int row = 15; row <= 20; ++row) {
    console.placeCursor(row, 31);
    console.printText(console::blanks(19), false);
  }
  console.printCentred(15, "Where the heck is:");
  console.printCentred(17, fallbackSignatureFile);
  console.printCentred(19, "File not Found");
  console.pauseSeconds(3);
  console.setColours(7, 0);
  console.clearScreen();
  services.system.endProgram();
}

// While another program appends to the message file, the screen says so and the signature waits.
void waitForOtherAppender(console::Console& console, bool& shown) {
  if (!shown) {
    console.setColours(15, 1);
    console.printCentred(24, " The message is being signed elsewhere: waiting until that is done ");
    shown = true;
  }
  console.idle(lockRetryWait);
}

}  // namespace

// Leaves the message file open for appending behind the signature, for the stamp line. The
// message file is either signed whole (signature and stamp line) or left as it was.
void appendSignature(Services& services, const RunWideValues& values, const Text& signatureCode) {
  bool waitShown = false;
  services.files.openForAppendingWhole(values.messageFilePath, messageFileNumber,
                                       [&] { waitForOtherAppender(services.console, waitShown); });
  const auto signatureFile = findSignatureFile(services.system, values, signatureCode);
  if (!signatureFile) missingSignatureBox(services);
  // A reply whose last line has no line end gets one, so the signature never runs into the
  // user's last words.
  if (!services.files.atLineStart(messageFileNumber)) services.files.writeLine(messageFileNumber, "");
  services.files.openForReading(*signatureFile, signatureFileNumber);
  copySignature(services.files, services.console, values.replyCharset);
}

}  // namespace finisher
