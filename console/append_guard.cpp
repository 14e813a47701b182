#include "console/append_guard.h"

#include <algorithm>
#include <utility>

namespace console {
namespace {

// Tries a step of putting a file back a few times: a failure may pass (an interrupted call, a
// moment without space).
constexpr int putBackAttempts = 3;

template <typename Step>
bool retried(Step step) {
  for (int attempt = 0; attempt < putBackAttempts; ++attempt) {
    if (step() == 0) return true;
  }
  return false;
}

// The file is as it was before the append that the record tells of.
int restoreFrom(host::FileHandle file, const AppendRecord& record) {
  int failure = host::writeHostFile(file, record.overwritten.data(), record.overwritten.size(), record.writeAt);
  if (failure == 0) failure = host::truncateHostFile(file, record.originalSize);
  if (failure == 0) failure = host::syncHostFile(file);
  return failure;
}

// The name beside the file under which the bytes an append overwrites are kept, and what the user
// must know when a file of that name is left from an earlier append.
std::string savedCopyName(const std::string& hostPath) { return hostPath + ".pennet-saved"; }

Text leftOverNote(const std::string& hostPath) {
  return savedCopyName(hostPath) + " is left from an append that did not finish: mend " + hostPath +
         " with it if need be, then remove it.";
}

}  // namespace

AppendGuard::AppendGuard(std::string hostPath, bool regular, std::int64_t originalSize, std::string originalTail)
    : hostPath_(std::move(hostPath)), regular_(regular), originalSize_(originalSize), originalTail_(std::move(originalTail)) {}

// Another appender's text is found whole once it lets go, so the end is looked for afterwards.
bool AppendGuard::lock(host::FileHandle file, const std::string& hostPath, const LockWaiter& waiter,
                       std::vector<Text>& notes, Address address) {
  while (true) {
    bool locked = false;
    raiseOnFailure(host::tryLockHostFile(file, locked), address);
    if (locked) return true;
    switch (waiter()) {
      case LockWait::tryAgain: break;
      case LockWait::leave: return false;
      case LockWait::giveUp:
        notes.push_back(hostPath + " is locked by another program that is appending to it; it was left as it is.");
        raiseRunTimeError(error::permissionDenied, address);
    }
  }
}

void AppendGuard::recordIn(RecordPlace place) {
  record_ = std::move(place);
  keepBeside_ = false;
}

void AppendGuard::beforeWrite(const AppendedText& text, std::vector<Text>& notes, Address address) {
  if (record_ && !recordWritten_) {
    const std::string record = encodeRecord(recordOf(record_->identity, originalSize_, originalTail_, text, hostPath_));
    const int failure = host::writeHostFileDurably(record_->path, {record});
    // A record that may have reached its name without being sure on the disk is taken away.
    if (failure != 0) (void)host::removeHostFile(record_->path);
    raiseOnFailure(failure, address);
    recordWritten_ = true;
  }
  if (keepBeside_ && !originalTail_.empty() && savedCopy_.empty()) {
    const std::string name = savedCopyName(hostPath_);
    const int failure = host::writeNewHostFile(name, originalTail_);
    if (failure == error::fileAlreadyExists) notes.push_back(leftOverNote(hostPath_));
    raiseOnFailure(failure, address);
    savedCopy_ = name;
  }
  wrote_ = true;
  reach_ = std::max(reach_, text.writeAt + text.size);
}

bool AppendGuard::putBack(host::FileHandle file, std::vector<Text>& notes) {
  if (!wrote_ || !regular_) return true;
  const std::int64_t tailStart = untouchedBytes();
  const bool tailBack =
      retried([&] { return host::writeHostFile(file, originalTail_.data(), originalTail_.size(), tailStart); });
  // Text that another program put behind the appended bytes is not cut away (a size that cannot
  // be read shows none).
  std::int64_t size = 0;
  const bool sizeKnown = host::hostFileSize(file, size) == 0;
  const bool othersText = sizeKnown && size > std::max(reach_, originalSize_);
  // A file known to have its old size needs no cut (which may be the very call that failed).
  const bool back = tailBack && !othersText &&
                    ((sizeKnown && size == originalSize_) ||
                     retried([&] { return host::truncateHostFile(file, originalSize_); })) &&
                    retried([&] { return host::syncHostFile(file); });
  if (back) {
    wrote_ = false;
    finished();
    return true;
  }
  const std::int64_t originalBytes = tailBack ? originalSize_ : tailStart;
  Text note = hostPath_ + " could not be put back: its first " + std::to_string(originalBytes) + " bytes are its own";
  if (othersText) {
    note += ", then come the appended text and text that another program wrote behind it";
  } else {
    note += ", cut it to that size";
    if (!tailBack && !savedCopy_.empty()) note += " and append " + savedCopy_ + ", which holds the bytes that followed them";
    if (recordWritten_) note += ", or run " + std::string(record_->kind.program) + " on it again to put it back";
  }
  notes.push_back(note + ".");
  return false;
}

void AppendGuard::finished() {
  if (recordWritten_) (void)host::removeHostFile(record_->path);
  recordWritten_ = false;
  if (!savedCopy_.empty()) (void)host::removeHostFile(savedCopy_);
  savedCopy_.clear();
}

CutShort putRightCutShort(host::FileHandle file, const std::string& hostPath, const std::string& recordPath,
                          const LockWaiter& waiter, const ChangedNote& changedNote, std::vector<Text>& notes,
                          Address address) {
  std::string bytes;
  int failure = readRecordFile(recordPath, bytes);
  if (failure == error::fileNotFound) return CutShort::none;
  raiseOnFailure(failure, address);
  // The record is read again under the lock: an appender that still runs finishes or puts back
  // first, and takes its record away.
  if (!AppendGuard::lock(file, hostPath, waiter, notes, address)) return CutShort::left;
  failure = readRecordFile(recordPath, bytes);
  if (failure == error::fileNotFound) return CutShort::none;
  raiseOnFailure(failure, address);
  const std::optional<AppendRecord> record = decodeRecord(bytes);
  host::FileIdentity identity;
  raiseOnFailure(host::hostFileIdentity(file, identity), address);
  std::int64_t size = 0;
  raiseOnFailure(host::hostFileSize(file, size), address);
  AppendState state = AppendState::changed;
  if (record && record->identity == identity) {
    if (std::optional<std::size_t> compared = bytesToCompare(*record, size)) {
      std::string fromWriteAt(*compared, '\0');
      std::size_t got = 0;
      raiseOnFailure(host::readHostFile(file, fromWriteAt.data(), fromWriteAt.size(), record->writeAt, got), address);
      state = stateOf(*record, size, std::string_view(fromWriteAt).substr(0, got));
    }
  }
  if (state == AppendState::changed) {
    notes.push_back(changedNote(record));
    raiseRunTimeError(error::fileAlreadyExists, address);
  }
  if (state == AppendState::begun) raiseOnFailure(restoreFrom(file, *record), address);
  raiseOnFailure(host::removeHostFile(recordPath), address);
  if (state == AppendState::begun) return CutShort::putBack;
  return state == AppendState::finished ? CutShort::finished : CutShort::untouched;
}

}  // namespace console
