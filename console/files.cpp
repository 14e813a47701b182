#include "console/files.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/line_reader.h"
#include "console/run_time_error.h"

namespace console {
namespace {

constexpr char ctrlZ = 26;
constexpr std::int64_t appendWindow = 128;
constexpr std::size_t writeBufferSize = 512;

enum class Mode { reading, appending };

void raiseOnFailure(int failure, Place place) {
  if (failure != 0) raiseRunTimeError(failure, place);
}

}  // namespace

struct Files::OpenFile {
  OpenFile(Mode openMode, Text path, host::FileHandle file) : mode(openMode), fullPath(std::move(path)), handle(file) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { host::closeHostFile(handle); }

  Mode mode;
  Text fullPath;
  host::FileHandle handle;
  std::optional<LineReader> reader;  // reading
  std::int64_t readFrom = 0;         // reading: where the reader's next fill starts

  // Appending: where the text goes, the line end it uses, and what it may have to put back.
  std::int64_t writeAt = 0;
  Text lineEnd = "\n";
  bool atLineStart = true;
  std::vector<char> held;
  bool wrote = false;
  std::int64_t originalSize = 0;
  std::string originalTail;  // the bytes from the first write position to the old end
};

namespace {

Files::OpenFile& fileFor(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number, Place place) {
  auto found = open.find(number);
  if (found == open.end()) raiseRunTimeError(error::badFileNameOrNumber, place);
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
  Place place = place::openForAppending;
  raiseOnFailure(host::hostFileSize(file.handle, file.originalSize), place);
  std::int64_t windowStart = std::max<std::int64_t>(0, file.originalSize - appendWindow);
  std::string window(static_cast<std::size_t>(file.originalSize - windowStart), '\0');
  std::size_t got = 0;
  raiseOnFailure(host::readHostFile(file.handle, window.data(), window.size(), windowStart, got), place);
  window.resize(got);
  // A Ctrl-Z with nothing but Ctrl-Z or zero padding behind it is an end-of-file mark, which the
  // appended text replaces. A Ctrl-Z with any other byte behind it is part of text the user wrote:
  // it stays, and so only the padding behind the last such byte is looked at.
  const std::string_view padding("\x1a\0", 2);
  const std::size_t lastText = window.find_last_not_of(padding);
  const std::size_t ctrlZAt = window.find(ctrlZ, lastText == std::string::npos ? 0 : lastText + 1);
  std::size_t start = ctrlZAt != std::string::npos ? ctrlZAt : window.size();
  file.writeAt = windowStart + static_cast<std::int64_t>(start);
  file.originalTail = window.substr(start);
  raiseOnFailure(findLineEnd(file.handle, file.writeAt, file.lineEnd), place);
  if (file.writeAt > 0) {
    char before = '\0';
    raiseOnFailure(host::readHostFile(file.handle, &before, 1, file.writeAt - 1, got), place);
    file.atLineStart = got == 1 && (before == '\n' || before == '\r');
  }
}

// Puts the file back as it was before anything was appended.
void restoreOriginal(Files::OpenFile& file) {
  if (!file.wrote) return;
  std::int64_t tailStart = file.originalSize - static_cast<std::int64_t>(file.originalTail.size());
  (void)host::truncateHostFile(file.handle, file.originalSize);
  (void)host::writeHostFile(file.handle, file.originalTail.data(), file.originalTail.size(), tailStart);
}

}  // namespace

Files::Files(Platform& platform) : platform_(platform) {}

Files::~Files() {
  try {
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

Opening checkOpening(const std::map<int, std::unique_ptr<Files::OpenFile>>& open, const Text& path, int number,
                     Mode mode, const std::string& workingDirectory, Place place) {
  if (number < 1 || number > 255) raiseRunTimeError(error::badFileNameOrNumber, place);
  if (open.count(number)) raiseRunTimeError(error::fileAlreadyOpen, place);
  if (path.empty()) raiseRunTimeError(error::badFileNameOrNumber, place);
  FullDosPath full = makeFullDosPath(path, dosDirectoryOf(workingDirectory));
  if (full.error) raiseRunTimeError(full.error, place);
  for (const auto& [other, file] : open) {
    bool conflict = mode == Mode::appending || file->mode == Mode::appending;
    if (conflict && file->fullPath == full.path) raiseRunTimeError(error::fileAlreadyOpen, place);
  }
  return {full.path, resolveHostPath(full.path)};
}

}  // namespace

void Files::openForReading(const Text& path, int number) {
  Place place = place::openForReading;
  Opening opening = checkOpening(open_, path, number, Mode::reading, platform_.workingDirectory(), place);
  host::OpenedFile opened = host::openHostFile(opening.host.path, host::Access::reading, opening.host.directoryMissing);
  raiseOnFailure(opened.error, place);
  auto file = std::make_unique<OpenFile>(Mode::reading, opening.fullPath, opened.handle);
  OpenFile* reading = file.get();
  file->reader.emplace([reading](char* into, std::size_t size) -> std::size_t {
    std::size_t got = 0;
    raiseOnFailure(host::readHostFile(reading->handle, into, size, reading->readFrom, got), place::readLine);
    reading->readFrom += static_cast<std::int64_t>(got);
    return got;
  });
  open_[number] = std::move(file);
}

void Files::openForAppending(const Text& path, int number) {
  Place place = place::openForAppending;
  Opening opening = checkOpening(open_, path, number, Mode::appending, platform_.workingDirectory(), place);
  host::OpenedFile opened =
      host::openHostFile(opening.host.path, host::Access::readingAndWriting, opening.host.directoryMissing);
  if (opened.error == error::fileNotFound) opened = host::createHostFile(opening.host.path);
  raiseOnFailure(opened.error, place);
  auto file = std::make_unique<OpenFile>(Mode::appending, opening.fullPath, opened.handle);
  positionForAppending(*file);
  open_[number] = std::move(file);
}

Text Files::readLine(int number) {
  OpenFile& file = fileFor(open_, number, place::readLine);
  if (file.mode != Mode::reading) raiseRunTimeError(error::inputPastEndOfFile, place::readLine);
  std::optional<Text> line = file.reader->readLine();
  if (!line) raiseRunTimeError(error::inputPastEndOfFile, place::readLine);
  return std::move(*line);
}

void Files::skipLine(int number) { skipLine(number, {}); }

void Files::skipLine(int number, const LineReader::LineRuns& runs) {
  OpenFile& file = fileFor(open_, number, place::readLine);
  const bool skipped = file.mode == Mode::reading && (runs ? file.reader->skipLine(runs) : file.reader->skipLine());
  if (!skipped) raiseRunTimeError(error::inputPastEndOfFile, place::readLine);
}

bool Files::atEndOfFile(int number) {
  OpenFile& file = fileFor(open_, number, place::atEndOfFile);
  if (file.mode != Mode::reading) raiseRunTimeError(error::badFileMode, place::atEndOfFile);
  return file.reader->atEnd();
}

void Files::seekToByte(int number, std::int64_t position) {
  OpenFile& file = fileFor(open_, number, place::seekToByte);
  if (position < 1) raiseRunTimeError(error::badRecordNumber, place::seekToByte);
  if (file.mode != Mode::reading) raiseRunTimeError(error::badFileMode, place::seekToByte);
  file.readFrom = position - 1;
  file.reader->moveTo(position - 1);
}

std::int64_t Files::nextBytePosition(int number) {
  OpenFile& file = fileFor(open_, number, place::seekToByte);
  if (file.mode != Mode::reading) raiseRunTimeError(error::badFileMode, place::seekToByte);
  return file.reader->nextOffset() + 1;
}

namespace {

// Writes what the file holds back. On a failure every byte the file held before is put back, the
// file is forgotten (so that nothing tries to write it again) and the error is raised.
void writeHeld(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number, Place place) {
  Files::OpenFile& file = *open.at(number);
  if (file.held.empty()) return;
  file.wrote = true;
  int failure = host::writeHostFile(file.handle, file.held.data(), file.held.size(), file.writeAt);
  if (failure == 0) {
    file.writeAt += static_cast<std::int64_t>(file.held.size());
    file.held.clear();
    return;
  }
  restoreOriginal(file);
  open.erase(number);
  raiseRunTimeError(failure, place);
}

// Ends the file behind the last byte written, dropping what stood behind a Ctrl-Z.
void cutBehindWritten(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number, Place place) {
  Files::OpenFile& file = *open.at(number);
  if (!file.wrote || file.writeAt >= file.originalSize) return;
  int failure = host::truncateHostFile(file.handle, file.writeAt);
  if (failure == 0) return;
  restoreOriginal(file);
  open.erase(number);
  raiseRunTimeError(failure, place);
}

}  // namespace

bool Files::atLineStart(int number) {
  OpenFile& file = fileFor(open_, number, place::atLineStart);
  if (file.mode != Mode::appending) raiseRunTimeError(error::badFileMode, place::atLineStart);
  return file.atLineStart;
}

void Files::writeLine(int number, const Text& text) {
  OpenFile& file = fileFor(open_, number, place::writeLine);
  if (file.mode != Mode::appending) raiseRunTimeError(error::badFileMode, place::writeLine);
  file.atLineStart = true;
  for (char byte : text + file.lineEnd) {
    file.held.push_back(byte);
    if (file.held.size() == writeBufferSize) writeHeld(open_, number, place::writeLine);
  }
}

void Files::closeFile(int number) {
  auto found = open_.find(number);
  if (found == open_.end()) return;
  if (found->second->mode == Mode::appending) {
    writeHeld(open_, number, place::closeFile);
    cutBehindWritten(open_, number, place::closeFile);
  }
  open_.erase(number);
}

void Files::closeAllFiles() {
  std::optional<RunTimeError> failure;
  while (!open_.empty()) {
    int number = open_.begin()->first;
    try {
      closeFile(number);
    } catch (const RunTimeError& error) {
      if (!failure) failure = RunTimeError{error.number, place::closeAllFiles};
      open_.erase(number);
    }
  }
  if (failure) raiseRunTimeError(failure->number, failure->place);
}

}  // namespace console
