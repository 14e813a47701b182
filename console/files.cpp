#include "console/files.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "console/append_guard.h"
#include "console/dos_path.h"
#include "console/host.h"
#include "console/host_path.h"
#include "console/line_reader.h"
#include "console/run_time_error.h"

namespace console {
namespace {

constexpr char ctrlZ = 26;
constexpr std::int64_t appendWindow = 128;
// Bytes appended are held in blocks of this size, and written in calls that end where the file's
// offset is a multiple of writeCallSize (a multiple of the record's piece size) or at their end.
constexpr std::size_t writeBufferSize = 128 * 1024;
constexpr std::int64_t writeCallSize = 256 * appendPieceSize;
// What a whole append holds beyond a file copied line by line: room for a few lines behind it.
constexpr std::size_t roomBehindCopy = 4096;
// A file copied into a whole append is read again at the close in reads of this size.
constexpr std::size_t copyReadSize = 1 << 20;

enum class Mode { reading, appending };

// Of a whole append: the rest of a file open for reading, from an offset on, made again at the
// close as copyLines takes it, through a handle of its own so that the file may be closed first.
struct CopiedRest {
  CopiedRest(host::FileHandle copy, std::string path, std::int64_t offset, std::int64_t bytes)
      : handle(copy), hostPath(std::move(path)), from(offset), size(bytes) {}
  CopiedRest(const CopiedRest&) = delete;
  CopiedRest& operator=(const CopiedRest&) = delete;
  ~CopiedRest() { (void)host::closeHostFile(handle); }

  host::FileHandle handle;
  std::string hostPath;
  std::int64_t from;
  std::int64_t size;  // the file's size when it was copied: another size is another text
};

// What a whole append writes, part by part: the bytes of lines written, or a copied rest.
struct AppendPart {
  std::string bytes;
  std::unique_ptr<CopiedRest> copied;
};

}  // namespace

struct Files::OpenFile {
  OpenFile(Mode openMode, Text path, std::string host, const host::OpenedFile& opened)
      : mode(openMode), fullPath(std::move(path)), hostPath(std::move(host)), handle(opened.handle), regular(opened.regular) {
    host::FileIdentity found;
    if (regular && host::hostFileIdentity(handle, found) == 0) identity = found;
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (handle != noHandle) (void)host::closeHostFile(handle);
  }

  static constexpr host::FileHandle noHandle = -1;

  Mode mode;
  Text fullPath;
  std::string hostPath;
  host::FileHandle handle;
  bool regular;
  // What tells a regular file apart under every name it has (a link, a hard link).
  std::optional<host::FileIdentity> identity;
  std::optional<LineReader> reader;  // reading
  std::int64_t readFrom = 0;         // reading: where the reader's next fill starts

  // Appending: where the text goes, the line end it uses, and what it may have to put back.
  std::int64_t writeAt = 0;
  Text lineEnd = "\n";
  bool atLineStart = true;
  std::vector<char> held;            // not whole: the bytes of the block being filled
  std::vector<AppendPart> parts;     // whole: everything, written at the close
  bool whole = false;  // put back at any end before its close
  std::optional<AppendGuard> guard;
};

namespace {

Files::OpenFile& fileFor(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number, Address address) {
  auto found = open.find(number);
  if (found == open.end()) raiseRunTimeError(error::badFileNameOrNumber, address);
  return *found->second;
}

// The line end of the last line end before the offset: LF for a lone LF, CR LF for any other;
// the host's own when there is none.
int findLineEnd(host::FileHandle handle, std::int64_t before, Text& lineEnd) {
  constexpr std::int64_t chunk = 4096;
  std::vector<char> bytes(chunk + 1);
  for (std::int64_t end = before; end > 0;) {
    std::int64_t start = std::max<std::int64_t>(0, end - chunk);
    // One byte more in front, so that a LF at the chunk's first byte sees what stands before it.
    std::int64_t from = std::max<std::int64_t>(0, start - 1);
    std::size_t got = 0;
    if (int failure = host::readHostFile(handle, bytes.data(), static_cast<std::size_t>(end - from), from, got)) return failure;
    for (std::int64_t i = end - 1; i >= start; --i) {
      char byte = bytes[static_cast<std::size_t>(i - from)];
      if (byte == '\n') {
        bool afterCr = i > 0 && bytes[static_cast<std::size_t>(i - 1 - from)] == '\r';
        lineEnd = afterCr ? "\r\n" : "\n";
        return 0;
      }
      if (byte == '\r') {
        lineEnd = "\r\n";
        return 0;
      }
    }
    end = start;
  }
  lineEnd = host::defaultLineEnd();
  return 0;
}

// Finds where appended text starts: an end-of-file mark among the last 128 bytes, else the end.
void positionForAppending(Files::OpenFile& file) {
  Address address = address::openForAppending;
  std::int64_t originalSize = 0;
  raiseOnFailure(host::hostFileSize(file.handle, originalSize), address);
  std::int64_t windowStart = std::max<std::int64_t>(0, originalSize - appendWindow);
  std::string window(static_cast<std::size_t>(originalSize - windowStart), '\0');
  std::size_t got = 0;
  raiseOnFailure(host::readHostFile(file.handle, window.data(), window.size(), windowStart, got), address);
  window.resize(got);
  // A Ctrl-Z with nothing but Ctrl-Z or zero padding behind it is an end-of-file mark, which the
  // appended text replaces. A Ctrl-Z with any other byte behind it is part of text the user wrote:
  // it stays, and so only the padding behind the last such byte is looked at.
  const std::string_view padding("\x1a\0", 2);
  const std::size_t lastText = window.find_last_not_of(padding);
  const std::size_t ctrlZAt = window.find(ctrlZ, lastText == std::string::npos ? 0 : lastText + 1);
  std::size_t start = ctrlZAt != std::string::npos ? ctrlZAt : window.size();
  file.writeAt = windowStart + static_cast<std::int64_t>(start);
  file.guard.emplace(file.hostPath, file.regular, originalSize, window.substr(start));
  raiseOnFailure(findLineEnd(file.handle, file.writeAt, file.lineEnd), address);
  if (file.writeAt > 0) {
    char before = '\0';
    raiseOnFailure(host::readHostFile(file.handle, &before, 1, file.writeAt - 1, got), address);
    file.atLineStart = got == 1 && (before == '\n' || before == '\r');
  }
}

// A host file open for one task, closed when the task is done.
struct HostFileOpen {
  explicit HostFileOpen(host::OpenedFile file) : opened(file) {}
  HostFileOpen(const HostFileOpen&) = delete;
  HostFileOpen& operator=(const HostFileOpen&) = delete;
  ~HostFileOpen() {
    if (opened.error == 0) (void)host::closeHostFile(opened.handle);
  }
  host::OpenedFile opened;
};

// A record that another run left behind since this run looked for one at its start: that run was
// cut short while this one waited for it.
void refuseCutShort(const std::string& recordPath, const std::string& hostPath, std::vector<Text>& notes,
                    Address address) {
  std::string bytes;
  const int failure = readRecordFile(recordPath, bytes);
  if (failure == error::fileNotFound) return;
  raiseOnFailure(failure, address);
  notes.push_back("An append to " + hostPath + " by another run was cut short (" + recordPath +
                  "): run pennet on it again, which puts it right.");
  raiseRunTimeError(error::fileAlreadyExists, address);
}

}  // namespace

Files::Files(Platform& platform) : platform_(platform) {}

Files::~Files() {
  try {
    putBackUnfinished();
    closeAllFiles();
  } catch (const RunTimeError&) {
    // Ending without the runner (a test, or a failure on the way out): nothing left to report to.
  }
}

bool Files::isOpen(int number) const { return open_.count(number) != 0; }

namespace {

struct Opening {
  Text fullPath;
  HostPath host;
};

// A file is open once for appending, or any number of times for reading only.
bool clash(const Files::OpenFile& file, Mode mode) { return mode == Mode::appending || file.mode == Mode::appending; }

// The same file under another name (a link to it, a hard link) is open as under its own: a
// signature that is the reply would be the reply appended to itself.
void refuseOpenUnderAnotherName(const std::map<int, std::unique_ptr<Files::OpenFile>>& open,
                                const Files::OpenFile& opening, Address address) {
  if (!opening.identity) return;
  for (const auto& [other, file] : open) {
    if (clash(*file, opening.mode) && file->identity == opening.identity) {
      raiseRunTimeError(error::fileAlreadyOpen, address);
    }
  }
}

Opening checkOpening(Platform& platform, const std::map<int, std::unique_ptr<Files::OpenFile>>& open,
                     const NamedPath& path, int number, Mode mode, Address address) {
  if (number < 1 || number > 255) raiseRunTimeError(error::badFileNameOrNumber, address);
  if (open.count(number)) raiseRunTimeError(error::fileAlreadyOpen, address);
  if (path.dosPath.empty()) raiseRunTimeError(error::badFileNameOrNumber, address);
  FullDosPath full = makeFullDosPath(path.dosPath, dosDirectoryOf(platform.workingDirectory()));
  if (full.error) raiseRunTimeError(full.error, address, full.detail);
  for (const auto& [other, file] : open) {
    if (clash(*file, mode) && file->fullPath == full.path) raiseRunTimeError(error::fileAlreadyOpen, address);
  }
  HostPath host = path.hostPath ? *path.hostPath : hostPathOf(platform, full.path);
  raiseOnFailure(host.error, address);
  return {full.path, host};
}

}  // namespace

void Files::openForReading(const Text& path, int number) {
  Address address = address::openForReading;
  Opening opening = checkOpening(platform_, open_, path, number, Mode::reading, address);
  host::OpenedFile opened = host::openHostFile(opening.host.path, host::Access::reading, opening.host.directoryMissing);
  raiseOnFailure(opened.error, address);
  auto file = std::make_unique<OpenFile>(Mode::reading, opening.fullPath, opening.host.path, opened);
  refuseOpenUnderAnotherName(open_, *file, address);
  OpenFile* reading = file.get();
  file->reader.emplace([this, reading](char* into, std::size_t size) -> std::size_t {
    if (stopCheck_) stopCheck_();
    std::size_t got = 0;
    raiseOnFailure(host::readHostFile(reading->handle, into, size, reading->readFrom, got), address::readLine);
    reading->readFrom += static_cast<std::int64_t>(got);
    return got;
  });
  open_[number] = std::move(file);
}

void Files::openForAppending(const Text& path, int number) { openAppending(path, number, nullptr); }

bool Files::openForAppendingWhole(const NamedPath& path, int number, const LockWaiter& waiter) {
  return openAppending(path, number, &waiter);
}

bool Files::openAppending(const NamedPath& path, int number, const LockWaiter* waiter) {
  Address address = address::openForAppending;
  Opening opening = checkOpening(platform_, open_, path, number, Mode::appending, address);
  host::OpenedFile opened =
      host::openHostFile(opening.host.path, host::Access::readingAndWriting, opening.host.directoryMissing);
  if (opened.error == error::fileNotFound) opened = host::createHostFile(opening.host.path);
  raiseOnFailure(opened.error, address);
  auto file = std::make_unique<OpenFile>(Mode::appending, opening.fullPath, opening.host.path, opened);
  refuseOpenUnderAnotherName(open_, *file, address);
  if (waiter != nullptr) {
    file->whole = true;
    if (!AppendGuard::lock(file->handle, file->hostPath, *waiter, notes_, address)) return false;
  }
  positionForAppending(*file);
  if (file->whole) {
    // A planted file beside the reply must steer nothing: a whole append keeps nothing there.
    file->guard->keepNothingBeside();
    auto record = file->regular ? recordPlaceOf(platform_, file->handle, signingRecord, address) : std::nullopt;
    if (record) {
      refuseCutShort(record->path, file->hostPath, notes_, address);
      file->guard->recordIn(std::move(*record));
    }
  }
  open_[number] = std::move(file);
  return true;
}

CutShort Files::putRightCutShort(const NamedPath& path, const LockWaiter& waiter) {
  Address address = address::openForAppending;
  const FullDosPath full = makeFullDosPath(path.dosPath, dosDirectoryOf(platform_.workingDirectory()));
  if (full.error) return CutShort::none;
  const HostPath host = path.hostPath ? *path.hostPath : hostPathOf(platform_, full.path);
  if (host.error || !host.lastPartFound) return CutShort::none;
  // Looked at for reading first: a reply without a record is not opened for writing. What cannot
  // be opened now cannot be signed either, and says so then.
  const HostFileOpen looked(host::openHostFile(host.path, host::Access::reading, host.directoryMissing));
  if (looked.opened.error != 0) return CutShort::none;
  const std::optional<RecordPlace> record = recordPlaceOf(platform_, looked.opened.handle, signingRecord, address);
  std::string bytes;
  if (!record || readRecordFile(record->path, bytes) == error::fileNotFound) return CutShort::none;
  const HostFileOpen file(host::openHostFile(host.path, host::Access::readingAndWriting, host.directoryMissing));
  if (file.opened.error != 0) return CutShort::none;
  const auto changedNote = [&](const std::optional<AppendRecord>&) -> Text {
    return host.path + " was changed after an append to it was cut short. " + record->path +
           " holds what the append overwrote and how long a text it was writing: make the reply right, then remove "
           "that record.";
  };
  return console::putRightCutShort(file.opened.handle, host.path, record->path, waiter, changedNote, notes_, address);
}

Text Files::readLine(int number) {
  OpenFile& file = fileFor(open_, number, address::readLine);
  if (file.mode != Mode::reading) raiseRunTimeError(error::inputPastEndOfFile, address::readLine);
  std::optional<Text> line = file.reader->readLine();
  if (!line) raiseRunTimeError(error::inputPastEndOfFile, address::readLine);
  return std::move(*line);
}

Text Files::readLinePart(int number, std::size_t skip, std::size_t length) {
  OpenFile& file = fileFor(open_, number, address::readLine);
  if (file.mode != Mode::reading) raiseRunTimeError(error::inputPastEndOfFile, address::readLine);
  std::optional<Text> part = file.reader->readLinePart(skip, length);
  if (!part) raiseRunTimeError(error::inputPastEndOfFile, address::readLine);
  return std::move(*part);
}

void Files::skipLine(int number) { skipLine(number, {}); }

void Files::skipLine(int number, const LineReader::LineRuns& runs) {
  OpenFile& file = fileFor(open_, number, address::readLine);
  const bool skipped = file.mode == Mode::reading && (runs ? file.reader->skipLine(runs) : file.reader->skipLine());
  if (!skipped) raiseRunTimeError(error::inputPastEndOfFile, address::readLine);
}

bool Files::atEndOfFile(int number) {
  OpenFile& file = fileFor(open_, number, address::atEndOfFile);
  if (file.mode != Mode::reading) raiseRunTimeError(error::badFileMode, address::atEndOfFile);
  return file.reader->atEnd();
}

void Files::seekToByte(int number, std::int64_t position) {
  OpenFile& file = fileFor(open_, number, address::seekToByte);
  if (position < 1) raiseRunTimeError(error::badRecordNumber, address::seekToByte);
  if (file.mode != Mode::reading) raiseRunTimeError(error::badFileMode, address::seekToByte);
  // A move within what has been read ahead costs no read.
  if (file.reader->moveWithinBuffer(position - 1)) return;
  file.readFrom = position - 1;
  file.reader->moveTo(position - 1);
}

std::int64_t Files::nextBytePosition(int number) {
  OpenFile& file = fileFor(open_, number, address::seekToByte);
  if (file.mode != Mode::reading) raiseRunTimeError(error::badFileMode, address::seekToByte);
  return file.reader->nextOffset() + 1;
}

namespace {

// Puts the file back and forgets it (so that nothing tries to write it again), then raises the error.
[[noreturn]] void failAppending(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number, int failure,
                                std::vector<Text>& notes, Address address) {
  Files::OpenFile& file = *open.at(number);
  file.guard->putBack(file.handle, notes);
  open.erase(number);
  raiseRunTimeError(failure, address);
}

// Writes the block of a file that is not appended to whole. On a failure every byte the file held
// before is put back.
void writeHeld(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number, std::vector<Text>& notes,
               Address address) {
  Files::OpenFile& file = *open.at(number);
  if (file.held.empty()) return;
  const auto size = static_cast<std::int64_t>(file.held.size());
  file.guard->beforeWrite({.writeAt = file.writeAt, .size = size, .pieceDigests = {}}, notes, address);
  const int failure = host::writeHostFile(file.handle, file.held.data(), file.held.size(), file.writeAt);
  if (failure != 0) failAppending(open, number, failure, notes, address);
  file.writeAt += size;
  file.held.clear();
}

// Hands the lines, each ended by one LF, to `add` with the file's line end instead.
template <typename Add>
void addLines(std::string_view lines, const Text& lineEnd, Add add) {
  if (lineEnd == "\n") return add(lines);
  for (std::size_t end; (end = lines.find('\n')) != std::string_view::npos; lines.remove_prefix(end + 1)) {
    add(lines.substr(0, end));
    add(std::string_view(lineEnd));
  }
  add(lines);
}

// Makes what a whole append's parts write again, handing it to `add` in runs; false when a copied
// file's size is no longer the one it had when it was copied.
template <typename Add>
bool replayParts(const std::vector<AppendPart>& parts, const Text& lineEnd, const std::function<void()>& stopCheck,
                 Add add) {
  for (const AppendPart& part : parts) {
    if (!part.copied) {
      add(std::string_view(part.bytes));
      continue;
    }
    const CopiedRest& copy = *part.copied;
    std::int64_t size = 0;
    raiseOnFailure(host::hostFileSize(copy.handle, size), address::readLine);
    if (size != copy.size) return false;
    std::int64_t readFrom = copy.from;
    LineReader reader(
        [&](char* into, std::size_t wanted) {
          if (stopCheck) stopCheck();
          std::size_t got = 0;
          raiseOnFailure(host::readHostFile(copy.handle, into, wanted, readFrom, got), address::readLine);
          readFrom += static_cast<std::int64_t>(got);
          return got;
        },
        copyReadSize);
    reader.takeRestAsLines([&](std::string_view lines) { addLines(lines, lineEnd, add); });
  }
  return true;
}

// Gathers the runs of a whole append's text into blocks that end where the file's offset is a
// multiple of writeCallSize, or at the text's end, and hands each on with its offset into the text.
class Blocks {
 public:
  using Take = std::function<void(std::int64_t from, std::string_view block)>;
  Blocks(std::string& buffer, std::int64_t writeAt, Take take)
      : buffer_(buffer), writeAt_(writeAt), take_(std::move(take)) {
    buffer_.clear();
  }

  void add(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::int64_t at = writeAt_ + made_ + static_cast<std::int64_t>(buffer_.size());
      const auto room = static_cast<std::size_t>(writeCallSize - at % writeCallSize);
      const std::size_t taken = std::min(room, bytes.size());
      buffer_.append(bytes.data(), taken);
      bytes.remove_prefix(taken);
      if (taken == room) takeBlock();
    }
  }
  // Hands the last block on; the text's length.
  std::int64_t finish() {
    if (!buffer_.empty()) takeBlock();
    return made_;
  }

 private:
  void takeBlock() {
    take_(made_, buffer_);
    made_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
  }

  std::string& buffer_;
  std::int64_t writeAt_;
  Take take_;
  std::int64_t made_ = 0;  // the length of the blocks handed on
};

Text changedCopyNote(const Files::OpenFile& file) {
  Text copied;
  for (const AppendPart& part : file.parts) {
    if (part.copied) copied += (copied.empty() ? "" : ", ") + part.copied->hostPath;
  }
  return copied + " changed while it was appended to " + file.hostPath + ", so nothing of it was appended.";
}

// Writes a whole append's text, made again from its parts twice through one buffer of a bounded
// size: first for its length and digests, which its record takes, then for the writes, each block
// checked against those digests before it is written, so that the file gets exactly the text its
// record describes. A copied file that changed meanwhile fails the append with error 75 and a
// note; on any failure every byte the file held before is put back.
void writeWhole(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number,
                const std::function<void()>& stopCheck, std::vector<Text>& notes, Address address) {
  Files::OpenFile& file = *open.at(number);
  if (file.parts.empty()) return;
  const auto refuseChanged = [&] {
    notes.push_back(changedCopyNote(file));
    raiseRunTimeError(error::pathFileAccessError, address);
  };
  std::string buffer;
  buffer.reserve(writeCallSize);
  AppendedText text{.writeAt = file.writeAt, .size = 0, .pieceDigests = {}};
  try {
    Blocks digested(buffer, file.writeAt, [&](std::int64_t, std::string_view block) { text.add(block); });
    if (!replayParts(file.parts, file.lineEnd, stopCheck, [&](std::string_view run) { digested.add(run); })) {
      refuseChanged();
    }
    digested.finish();
    if (text.size == 0) {
      file.parts.clear();
      return;
    }
    // Writes where the file ended when it was opened would go over text that another program has
    // added since, or leave a gap where it has cut the file.
    std::int64_t size = 0;
    raiseOnFailure(host::hostFileSize(file.handle, size), address);
    if (size != file.guard->originalSize()) {
      notes.push_back(file.hostPath +
                      " was changed by another program while text was appended to it, so nothing was appended.");
      raiseRunTimeError(error::pathFileAccessError, address);
    }
    file.guard->beforeWrite(text, notes, address);
    Blocks written(buffer, file.writeAt, [&](std::int64_t from, std::string_view block) {
      if (!text.holdsAt(from, block)) refuseChanged();
      raiseOnFailure(host::writeHostFile(file.handle, block.data(), block.size(), file.writeAt + from), address);
    });
    if (!replayParts(file.parts, file.lineEnd, stopCheck, [&](std::string_view run) { written.add(run); }) ||
        written.finish() != text.size) {
      refuseChanged();
    }
  } catch (const RunTimeError& failure) {
    failAppending(open, number, failure.number, notes, address);
  }
  file.writeAt += text.size;
  file.parts.clear();
}

// A handle closed when it goes out of scope.
struct KeptHandle {
  host::FileHandle handle = Files::OpenFile::noHandle;
  ~KeptHandle() {
    if (handle != Files::OpenFile::noHandle) (void)host::closeHostFile(handle);
  }
};

// Whether an open handle is the file of that identity (a file of no known identity counts as it).
bool stillTheFile(host::FileHandle handle, const std::optional<host::FileIdentity>& identity) {
  host::FileIdentity found;
  return !identity || (host::hostFileIdentity(handle, found) == 0 && found == *identity);
}

// The file's last close failed: it is put back through the handle that kept the lock, else through
// a new one when its name still leads to it.
[[noreturn]] void failClosing(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number, KeptHandle& lockKeeper,
                              int failure, std::vector<Text>& notes, Address address) {
  Files::OpenFile& file = *open.at(number);
  if (lockKeeper.handle != Files::OpenFile::noHandle) {
    file.handle = std::exchange(lockKeeper.handle, Files::OpenFile::noHandle);
    failAppending(open, number, failure, notes, address);
  }
  host::OpenedFile reopened = host::openHostFile(file.hostPath, host::Access::readingAndWriting, false);
  if (reopened.error == 0 && stillTheFile(reopened.handle, file.identity)) {
    file.handle = reopened.handle;
    failAppending(open, number, failure, notes, address);
  }
  // The name leads nowhere, or to another file, which is left alone.
  const bool replaced = reopened.error == 0;
  if (replaced) (void)host::closeHostFile(reopened.handle);
  const std::string inPart = " may hold the appended text in part: its first " +
                             std::to_string(file.guard->untouchedBytes()) + " bytes are its own.";
  notes.push_back(replaced ? file.hostPath + " is now another file, which was left as it is; the file it replaced" + inPart
                           : file.hostPath + inPart);
  file.guard->forget();
  failAppending(open, number, failure, notes, address);
}

// Ends the file behind the last byte written, dropping what stood behind a Ctrl-Z, and brings it to
// the disk. Text that another program put behind the last byte written stays.
void finishAppending(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number,
                     const std::function<void()>& stopCheck, std::vector<Text>& notes, Address address) {
  if (open.at(number)->whole) {
    writeWhole(open, number, stopCheck, notes, address);
  } else {
    writeHeld(open, number, notes, address);
  }
  Files::OpenFile& file = *open.at(number);
  AppendGuard& guard = *file.guard;
  if (!guard.wrote()) return;
  std::int64_t size = 0;
  int failure = host::hostFileSize(file.handle, size);
  if (failure == 0 && size == guard.originalSize() && file.writeAt < size) failure = host::truncateHostFile(file.handle, file.writeAt);
  if (failure == 0) failure = host::syncHostFile(file.handle);
  if (failure != 0) failAppending(open, number, failure, notes, address);
  // A second handle on the open file keeps the appenders' lock until the record is gone, so that a
  // signer waiting for the file never finds the record of an append that is whole.
  KeptHandle lockKeeper;
  (void)host::duplicateHostFile(file.handle, lockKeeper.handle);
  failure = host::closeHostFile(file.handle);
  file.handle = Files::OpenFile::noHandle;
  if (failure != 0) failClosing(open, number, lockKeeper, failure, notes, address);
  guard.finished();
}

}  // namespace

bool Files::atLineStart(int number) {
  OpenFile& file = fileFor(open_, number, address::atLineStart);
  if (file.mode != Mode::appending) raiseRunTimeError(error::badFileMode, address::atLineStart);
  return file.atLineStart;
}

std::int64_t Files::appendOffset(int number) {
  OpenFile& file = fileFor(open_, number, address::atLineStart);
  if (file.mode != Mode::appending) raiseRunTimeError(error::badFileMode, address::atLineStart);
  std::int64_t pending = static_cast<std::int64_t>(file.held.size());
  (void)replayParts(file.parts, file.lineEnd, stopCheck_,
                    [&](std::string_view run) { pending += static_cast<std::int64_t>(run.size()); });
  return file.writeAt + pending;
}

void Files::writeLine(int number, const Text& text) {
  OpenFile& file = appendingFile(number);
  hold(file, number, text);
  hold(file, number, file.lineEnd);
  file.atLineStart = true;
}

namespace {

// The bytes of a whole append's last part of its own bytes, made when the last part is a copy.
std::string& ownBytes(Files::OpenFile& file) {
  if (file.parts.empty() || file.parts.back().copied) file.parts.emplace_back();
  return file.parts.back().bytes;
}

}  // namespace

// The rest of the source as it is appended takes at most a line end for each of its bytes and one
// more (an unended last line ended): a LF may become a CR LF, a converted line is no longer than
// the line. A source whose size cannot be read is copied as far as it reads.
void Files::makeRoomForCopy(int from, int to) {
  const OpenFile& source = fileFor(open_, from, address::readLine);
  OpenFile& target = appendingFile(to);
  std::int64_t size = 0;
  if (!target.whole || source.mode != Mode::reading || host::hostFileSize(source.handle, size) != 0) return;
  const auto rest = static_cast<std::size_t>(std::max<std::int64_t>(0, size - source.reader->nextOffset()));
  std::string& bytes = ownBytes(target);
  bytes.reserve(bytes.size() + (rest + 1) * target.lineEnd.size() + roomBehindCopy);
}

// A whole append takes the rest of a regular file as a part that the close reads again, so that
// the text is never held; a file that is not open for reading raises error 62.
void Files::copyLines(int from, int to) {
  OpenFile& source = fileFor(open_, from, address::readLine);
  if (source.mode != Mode::reading) raiseRunTimeError(error::inputPastEndOfFile, address::readLine);
  OpenFile& target = appendingFile(to);
  if (target.whole && source.regular) {
    if (source.reader->atEnd()) return;
    std::int64_t size = 0;
    raiseOnFailure(host::hostFileSize(source.handle, size), address::readLine);
    host::FileHandle copy = 0;
    raiseOnFailure(host::duplicateHostFile(source.handle, copy), address::readLine);
    const std::int64_t restStart = source.reader->nextOffset();
    target.parts.push_back({{}, std::make_unique<CopiedRest>(copy, source.hostPath, restStart, size)});
    source.reader->passRest();
    target.atLineStart = true;
    return;
  }
  source.reader->takeRestAsLines([&](std::string_view lines) {
    target.atLineStart = true;
    addLines(lines, target.lineEnd, [&](std::string_view bytes) { hold(target, to, bytes); });
  });
}

Files::OpenFile& Files::appendingFile(int number) {
  OpenFile& file = fileFor(open_, number, address::writeLine);
  if (file.mode != Mode::appending) raiseRunTimeError(error::badFileMode, address::writeLine);
  return file;
}

// Adds the bytes to those the file holds, writing each block that fills up; a stop from outside is
// seen between the blocks. A whole append keeps its parts until its close, when its text is written
// in one go behind its record.
void Files::hold(OpenFile& file, int number, std::string_view bytes) {
  if (file.whole) {
    ownBytes(file).append(bytes);
    return;
  }
  file.held.reserve(writeBufferSize);
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bytes.size(), writeBufferSize - file.held.size());
    file.held.insert(file.held.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes.remove_prefix(taken);
    if (file.held.size() == writeBufferSize) {
      if (stopCheck_) stopCheck_();
      writeHeld(open_, number, notes_, address::writeLine);
    }
  }
}

void Files::closeFile(int number) {
  auto found = open_.find(number);
  if (found == open_.end()) return;
  if (found->second->mode == Mode::appending) finishAppending(open_, number, stopCheck_, notes_, address::closeFile);
  open_.erase(number);
}

void Files::putBackUnfinished() {
  for (auto file = open_.begin(); file != open_.end();) {
    if (file->second->whole) {
      file->second->guard->putBack(file->second->handle, notes_);
      file = open_.erase(file);
    } else {
      ++file;
    }
  }
}

void Files::checkForStopsWith(std::function<void()> check) { stopCheck_ = std::move(check); }

std::vector<Text> Files::takeNotes() { return std::exchange(notes_, {}); }

void Files::closeAllFiles() {
  std::optional<RunTimeError> failure;
  while (!open_.empty()) {
    int number = open_.begin()->first;
    try {
      closeFile(number);
    } catch (const RunTimeError& error) {
      if (!failure) failure = RunTimeError{error.number, address::closeAllFiles};
      open_.erase(number);
    }
  }
  if (failure) raiseRunTimeError(failure->number, failure->address);
}

}  // namespace console
