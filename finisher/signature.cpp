// Appending the chosen signature file to the reply.
#include <chrono>
#include <optional>

#include "console/pc_keys.h"
#include "finisher/finisher.h"
#include "finisher/internal.h"
#include "finisher/panel.h"

namespace finisher {

namespace {

const Text fallbackSignatureFile = "PENNET.001";

// How often a signature that waits for another appender tries again.
constexpr std::chrono::milliseconds lockRetryWait{50};

// The chosen signature file, else the fallback under its bare name, else nothing.
std::optional<Text> findSignatureFile(console::System& system, const Job& job, const Text& signatureCode) {
  const Text chosen = signatureFileOf(job, signatureCode);
  if (system.fileExists(chosen, console::anyFileAttributes)) return chosen;
  if (system.fileExists(fallbackSignatureFile, console::anyFileAttributes)) return fallbackSignatureFile;
  return std::nullopt;
}

// True when the open signature file reads as UTF-8 text; it is read through once and left at its
// start again.
bool signatureIsUtf8(console::Files& files, console::ScreenAndKeyboard& screenAndKeyboard) {
  console::Utf8Scan scan;
  const console::LineReader::LineRuns seen = [&scan](std::string_view run) { scan.take(run); };
  while (scan.valid() && !files.atEndOfFile(signatureFileNumber)) {
    screenAndKeyboard.checkStop();
    files.skipLine(signatureFileNumber, seen);
    scan.endLine();
  }
  files.seekToByte(signatureFileNumber, 1);
  return scan.isUtf8Text();
}

// A UTF-8 signature goes into the reply in the reply's charset when one is set; every other file
// is copied byte for byte, since its charset cannot be known. A signature of any length is copied
// whole.
void copySignature(console::Files& files, console::ScreenAndKeyboard& screenAndKeyboard,
                   std::optional<console::Charset> replyCharset) {
  if (!replyCharset || !signatureIsUtf8(files, screenAndKeyboard)) {
    files.copyLines(signatureFileNumber, replyFileNumber);
    return;
  }
  files.makeRoomForCopy(signatureFileNumber, replyFileNumber);
  while (!files.atEndOfFile(signatureFileNumber)) {
    screenAndKeyboard.checkStop();
    const Text line = files.readLine(signatureFileNumber);
    files.writeLine(replyFileNumber, console::convertUtf8(line, *replyCharset));
  }
}

[[noreturn]] void missingSignatureBox(Services& services) {
  auto& screenAndKeyboard = services.screenAndKeyboard;
  drawPanel(screenAndKeyboard, {.left = 30, .right = 50, .top = 14, .bottom = 21, .frame = {14, 4}, .inside = {14, 4}},
            {{15, "Where the heck is:"}, {17, fallbackSignatureFile}, {19, "File not Found"}});
  standOnAnswer(services, 15, 31);
  screenAndKeyboard.pauseSeconds(3);
  screenAndKeyboard.setColours(7, 0);
  screenAndKeyboard.clearScreen();
  services.system.endProgram();
}

}  // namespace

Text signatureFileOf(const Job& job, const Text& signatureCode) { return job.currentDirectory + "\\" + "PENNET." + signatureCode; }

// While another program appends to the reply, the screen says so and how to leave: Esc leaves the
// reply as it is. Without a person to press it, the wait gives up after lockWaitLimit.
console::LockWaiter replyLockWaiter(console::ScreenAndKeyboard& screenAndKeyboard) {
  return [&screenAndKeyboard, started = std::optional<std::chrono::milliseconds>()]() mutable {
    const std::chrono::milliseconds now = screenAndKeyboard.terminal().now();
    if (!started) {
      started = now;
      showNotice(screenAndKeyboard, " The reply is being signed elsewhere: waiting. Esc leaves it as it is ");
    }
    if (!screenAndKeyboard.readByAPerson()) {
      if (now - *started >= lockWaitLimit) return console::LockWait::giveUp;
      screenAndKeyboard.idle(lockRetryWait);
      return console::LockWait::tryAgain;
    }
    screenAndKeyboard.wakeWithin(lockRetryWait);
    return screenAndKeyboard.pollKey() == Text(1, console::escKey) ? console::LockWait::leave : console::LockWait::tryAgain;
  };
}

// Leaves the reply open for appending behind the signature, for the stamp line. The
// reply is either signed whole (signature and stamp line) or left as it was.
std::int64_t appendSignature(Services& services, const Job& job, const Text& signatureCode) {
  if (!services.files.openForAppendingWhole(job.reply, replyFileNumber, replyLockWaiter(services.screenAndKeyboard))) {
    offerSpellCheck(services, job, std::nullopt);
    services.system.endProgram();
  }
  const auto signatureFile = findSignatureFile(services.system, job, signatureCode);
  if (!signatureFile) missingSignatureBox(services);
  // A reply whose last line has no line end gets one, so the signature never runs into the
  // user's last words.
  if (!services.files.atLineStart(replyFileNumber)) services.files.writeLine(replyFileNumber, "");
  const std::int64_t signedFrom = services.files.appendOffset(replyFileNumber);
  services.files.openForReading(*signatureFile, signatureFileNumber);
  copySignature(services.files, services.screenAndKeyboard, job.replyCharset);
  return signedFrom;
}

}  // namespace finisher
