#include "speller/speller.h"

#include <charconv>
#include <chrono>
#include <thread>
#include <vector>

#include "console/append_guard.h"
#include "console/host.h"
#include "console/run_time_error.h"
#include "finisher/finisher.h"

namespace speller {

namespace {

using console::Address;
using console::RunTimeError;
namespace host = console::host;

const std::string sigDash = "-- ";
// A checker such as ispell or aspell without --dont-backup leaves a copy of what it checked here.
const std::string checkerBackupSuffix = ".bak";
constexpr int copyNameAttempts = 100;
// How often a write-back that waits for PENNET signing the same reply tries again.
constexpr std::chrono::milliseconds lockRetryWait{50};
// pennet-spell's errors name no operation of the DOS machine: they are reported by message alone.
constexpr Address writeBackAddress{0, 0};

// The reply could not be checked, for the reason the message gives.
struct Refusal {
  std::string message;
  int exitCode = cannotCheck;
};

// A stop from outside came.
struct Stopped {
  int signal;
};

void checkForStop() {
  if (const int signal = host::stopSignal(); signal != 0) throw Stopped{signal};
}

// The offset PENNET_SIGNED_FROM names, when it is a decimal number no larger than the reply.
std::optional<std::size_t> signedFromOffset(const std::optional<std::string>& signedFrom, std::size_t replySize) {
  if (!signedFrom || signedFrom->empty()) return std::nullopt;
  std::size_t offset = 0;
  const char* end = signedFrom->data() + signedFrom->size();
  const auto [stop, failure] = std::from_chars(signedFrom->data(), end, offset);
  if (failure != std::errc() || stop != end || offset > replySize) return std::nullopt;
  return offset;
}

// Where the last line that is exactly the sig-dash starts (its line end CR LF, LF or a lone CR, or
// the end of the reply).
std::optional<std::size_t> lastSigDashLine(std::string_view reply) {
  std::optional<std::size_t> found;
  for (std::size_t start = 0; start < reply.size();) {
    std::size_t end = reply.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = reply.size();
    if (reply.substr(start, end - start) == sigDash) found = start;
    const bool crLf = end + 1 < reply.size() && reply[end] == '\r' && reply[end + 1] == '\n';
    start = end + (crLf ? 2 : 1);
  }
  return found;
}

// Every byte of a file, read through a handle that is closed afterwards.
std::string readWhole(host::FileHandle file, const std::string& path) {
  std::int64_t size = 0;
  int failure = host::hostFileSize(file, size);
  std::string bytes(static_cast<std::size_t>(failure == 0 ? size : 0), '\0');
  std::size_t got = 0;
  if (failure == 0) failure = host::readHostFile(file, bytes.data(), bytes.size(), 0, got);
  if (failure != 0) throw Refusal{path + ": " + console::errorMessage(failure)};
  bytes.resize(got);
  return bytes;
}

// A file opened on the host, closed when it goes out of scope.
class OpenHostFile {
 public:
  OpenHostFile(const std::string& path, host::Access access) : opened_(host::openHostFile(path, access, false)) {
    if (opened_.error != 0) throw Refusal{path + ": " + console::errorMessage(opened_.error)};
    if (!opened_.regular) throw Refusal{path + ": not a regular file"};
  }
  ~OpenHostFile() { (void)host::closeHostFile(opened_.handle); }
  OpenHostFile(const OpenHostFile&) = delete;
  OpenHostFile& operator=(const OpenHostFile&) = delete;
  host::FileHandle handle() const { return opened_.handle; }

 private:
  host::OpenedFile opened_;
};

std::string readWhole(const std::string& path) {
  const OpenHostFile file(path, host::Access::reading);
  return readWhole(file.handle(), path);
}

// The user's part, in a new file beside the reply that only the user may read; removed when it
// goes out of scope, with any backup the checker made of it.
class CheckerCopy {
 public:
  CheckerCopy(const std::string& replyPath, std::string_view userPart) {
    for (int attempt = 1; attempt <= copyNameAttempts; ++attempt) {
      const std::string name = copyNameFor(replyPath, attempt);
      const int failure = host::writeNewHostFile(name, userPart);
      if (failure == 0) {
        path_ = name;
        return;
      }
      if (failure != console::error::fileAlreadyExists) throw Refusal{name + ": " + console::errorMessage(failure)};
    }
    throw Refusal{"no free name for a copy beside " + replyPath};
  }
  ~CheckerCopy() {
    (void)host::removeHostFile(path_);
    (void)host::removeHostFile(path_ + checkerBackupSuffix);
  }
  CheckerCopy(const CheckerCopy&) = delete;
  CheckerCopy& operator=(const CheckerCopy&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs the checker's words and the copy's path, each one word for the system's shell.
console::ChildOutcome runChecker(console::Platform& platform, const std::vector<std::string>& checker,
                               const std::string& copyPath) {
  std::string command;
  for (const std::string& word : checker) command += host::quoteForSystemShell(word) + " ";
  command += host::quoteForSystemShell(copyPath);
  return platform.runChild(host::shellCommand(command), {});
}

// A wait for the lock of PENNET signing the same reply: it ends when PENNET lets go.
console::LockWait waitForTheLock() {
  std::this_thread::sleep_for(lockRetryWait);
  return console::LockWait::tryAgain;
}

// True unless the host says that nothing of the name is there.
bool present(const std::string& path) {
  const host::OpenedFile opened = host::openHostFile(path, host::Access::reading, false);
  if (opened.error == 0) (void)host::closeHostFile(opened.handle);
  return opened.error != console::error::fileNotFound;
}

// Where the record of a write-back to the open reply is kept in the user's state folder: nothing
// when the user has no such folder.
std::optional<console::RecordPlace> recordPlace(console::Platform& platform, host::FileHandle reply,
                                                const std::string& replyPath) {
  try {
    return console::recordPlaceOf(platform, reply, console::writeBackRecord, writeBackAddress);
  } catch (const RunTimeError& error) {
    throw Refusal{replyPath + ": " + console::errorMessage(error.number) +
                  ": the state folder that keeps it during a write-back must be yours alone"};
  }
}

// What the user must know of a reply changed since a write-back to it was cut short: the record
// holds the reply as it was in the bytes that follow its second line.
std::string changedSinceNote(const std::string& replyPath, const std::string& recordPath,
                             const std::optional<console::AppendRecord>& record) {
  std::string note = replyPath + " was changed after a write-back of corrections to it was cut short: " + recordPath;
  if (record) {
    note += " holds it as it was in the " + std::to_string(record->originalSize) +
            " bytes that follow its second line; put them back in it or make it right, then remove that record.";
  } else {
    note += " is no record of a write-back: make the reply right, then remove that file.";
  }
  return note;
}

// A write-back that a kill or a power cut stopped is put right before the reply is read: put back
// as it was before, or found whole, and the user is told in one line. A reply changed since is
// refused, its record kept: it may hold all that is left of the user's words.
console::CutShort putRightCutShortWriteBack(console::Platform& platform, const std::string& replyPath,
                                            std::ostream& err) {
  std::optional<console::RecordPlace> record;
  {
    const OpenHostFile looked(replyPath, host::Access::reading);
    record = recordPlace(platform, looked.handle(), replyPath);
  }
  if (!record || !present(record->path)) return console::CutShort::none;
  const OpenHostFile reply(replyPath, host::Access::readingAndWriting);
  std::vector<console::Text> notes;
  const auto changedNote = [&](const std::optional<console::AppendRecord>& found) {
    return changedSinceNote(replyPath, record->path, found);
  };
  console::CutShort outcome = console::CutShort::none;
  try {
    outcome = console::putRightCutShort(reply.handle(), replyPath, record->path, waitForTheLock, changedNote, notes,
                                        writeBackAddress);
  } catch (const RunTimeError& error) {
    throw Refusal{notes.empty() ? replyPath + ": " + console::errorMessage(error.number) : notes.front()};
  }
  const std::string cutShort = "pennet-spell: a write-back of corrections to " + replyPath + " was cut short";
  switch (outcome) {
    case console::CutShort::none:
    case console::CutShort::left: break;
    case console::CutShort::untouched: err << cutShort << " before it began: the reply is as it was.\n"; break;
    case console::CutShort::putBack: err << cutShort << ": the reply is as it was before it.\n"; break;
    case console::CutShort::finished:
      err << cutShort << " after its last byte: the reply holds the corrections.\n";
      break;
  }
  return outcome;
}

// Replaces the reply's bytes with the updated ones in place, so that it keeps its inode, owner and
// mode: under the lock PENNET's signing takes, and only while it still holds what was copied. The
// bytes it held and the updated ones are recorded in the user's state folder until it is whole,
// and put back on any failure or stop.
void writeBack(console::Platform& platform, const std::string& replyPath, const std::string& original,
               const std::string& updated) {
  const OpenHostFile reply(replyPath, host::Access::readingAndWriting);
  const host::FileHandle file = reply.handle();
  std::vector<console::Text> notes;
  console::AppendGuard guard(replyPath, true, static_cast<std::int64_t>(original.size()), original);
  guard.keepNothingBeside();
  try {
    console::AppendGuard::lock(file, replyPath, waitForTheLock, notes, writeBackAddress);
    if (readWhole(file, replyPath) != original) {
      throw Refusal{replyPath + " changed while it was checked: the corrections are left out"};
    }
    if (std::optional<console::RecordPlace> record = recordPlace(platform, file, replyPath)) {
      // Left by another run that was cut short while this one checked: that run's record stays.
      if (present(record->path)) {
        throw Refusal{replyPath + ": " + record->path +
                      " is left from another write-back that was cut short: run pennet-spell on it again, which puts "
                      "it right."};
      }
      guard.recordIn(std::move(*record));
    }
    checkForStop();
    guard.beforeWrite(console::appendedTextOf(0, updated), notes, writeBackAddress);
    checkForStop();
    console::raiseOnFailure(host::writeHostFile(file, updated.data(), updated.size(), 0), writeBackAddress);
    checkForStop();
    // Cut only when shorter: a put-back then never needs a cut that may fail as this one did.
    if (updated.size() < original.size()) {
      console::raiseOnFailure(host::truncateHostFile(file, static_cast<std::int64_t>(updated.size())), writeBackAddress);
    }
    console::raiseOnFailure(host::syncHostFile(file), writeBackAddress);
    guard.finished();
  } catch (const RunTimeError& error) {
    guard.putBack(file, notes);
    std::string message = replyPath + ": " + console::errorMessage(error.number) + ": the corrections are left out";
    for (const console::Text& note : notes) message += "\n" + note;
    throw Refusal{message};
  } catch (const Stopped&) {
    guard.putBack(file, notes);
    throw;
  }
}

int checkReply(console::Platform& platform, const std::vector<std::string>& checker, const std::string& replyPath,
               std::ostream& err) {
  // A reply found checked whole is not checked again: the offset of its signature may have moved.
  if (putRightCutShortWriteBack(platform, replyPath, err) == console::CutShort::finished) return 0;
  const std::string reply = readWhole(replyPath);
  const std::size_t userPart = userPartLength(reply, platform.environmentValue(finisher::signedFromVariable));
  const CheckerCopy copy(replyPath, std::string_view(reply).substr(0, userPart));
  checkForStop();
  const console::ChildOutcome outcome = runChecker(platform, checker, copy.path());
  checkForStop();
  if (outcome == console::ChildOutcome::cannotStart || outcome == console::ChildOutcome::outOfMemory) {
    throw Refusal{"the checker " + checker.front() + " cannot be started", cannotStartChecker};
  }
  if (outcome == console::ChildOutcome::failed) return checkerFailed;
  const std::string checked = readWhole(copy.path());
  if (checked != reply.substr(0, userPart)) writeBack(platform, replyPath, reply, checked + reply.substr(userPart));
  return 0;
}

}  // namespace

std::size_t userPartLength(std::string_view reply, const std::optional<std::string>& signedFrom) {
  if (const auto offset = signedFromOffset(signedFrom, reply.size())) return *offset;
  return lastSigDashLine(reply).value_or(reply.size());
}

std::string copyNameFor(const std::string& replyPath, int attempt) {
  const std::size_t nameStart = replyPath.find_last_of("/\\") + 1;  // npos + 1 is 0
  std::size_t dot = replyPath.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = replyPath.size();
  const std::string marker = ".pennet-spell" + (attempt > 1 ? "-" + std::to_string(attempt) : std::string());
  return replyPath.substr(0, dot) + marker + replyPath.substr(dot);
}

int run(console::Platform& platform, std::ostream& err) {
  const std::vector<std::string> arguments = platform.arguments();
  const std::vector<std::string> checker(arguments.begin(), arguments.end() - 1);
  try {
    return checkReply(platform, checker, arguments.back(), err);
  } catch (const Refusal& refusal) {
    err << "pennet-spell: " << refusal.message << '\n';
    return refusal.exitCode;
  } catch (const Stopped& stop) {
    return 128 + stop.signal;
  }
}

}  // namespace speller
