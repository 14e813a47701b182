#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "console/dos_path.h"
#include "console/line_reader.h"
#include "console/run_time_error.h"

namespace console {
namespace {

constexpr char ctrlZ = 26;
constexpr std::int64_t appendWindow = 128;
constexpr std::size_t writeBufferSize = 512;

enum class Mode { reading, appending };

int errorOfErrno(int err, bool directoryMissing) {
  switch (err) {
    case ENOENT: return directoryMissing ? error::pathNotFound : error::fileNotFound;
    case ENOTDIR: return error::pathNotFound;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return error::permissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::diskFull;
    case EMFILE:
    case ENFILE: return error::tooManyFiles;
    case ENAMETOOLONG: return error::badFileName;
    case EIO: return error::deviceIoError;
    default: return error::pathFileAccessError;
  }
}

[[noreturn]] void raiseErrno(int err, Place place, bool directoryMissing = false) {
  raiseRunTimeError(errorOfErrno(err, directoryMissing), place);
}

// Reads at an offset until the buffer is full or the file ends; false on a failure (errno set).
bool readAt(int fd, char* into, std::size_t size, std::int64_t offset, std::size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = pread(fd, into + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes everything at an offset; false on a failure or a short write (errno set, ENOSPC for short).
bool writeAt(int fd, const char* from, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, from + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

struct Files::OpenFile {
  OpenFile(Mode openMode, Text path, int descriptor) : mode(openMode), fullPath(std::move(path)), fd(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { ::close(fd); }

  Mode mode;
  Text fullPath;
  int fd;
  std::optional<LineReader> reader;  // reading

  // Appending: where the text goes, the line end it uses, and what it may have to put back.
  std::int64_t writeAt = 0;
  Text lineEnd = "\n";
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
// LF when there is none.
bool findLineEnd(int fd, std::int64_t before, Text& lineEnd) {
  constexpr std::int64_t chunk = 4096;
  std::vector<char> bytes(chunk + 1);
  for (std::int64_t end = before; end > 0;) {
    std::int64_t start = std::max<std::int64_t>(0, end - chunk);
    // One byte more in front, so that a LF at the chunk's first byte sees what stands before it.
    std::int64_t from = std::max<std::int64_t>(0, start - 1);
    std::size_t got = 0;
    if (!readAt(fd, bytes.data(), static_cast<std::size_t>(end - from), from, got)) return false;
    for (std::int64_t i = end - 1; i >= start; --i) {
      char byte = bytes[static_cast<std::size_t>(i - from)];
      if (byte == '\n') {
        bool afterCr = i > 0 && bytes[static_cast<std::size_t>(i - 1 - from)] == '\r';
        lineEnd = afterCr ? "\r\n" : "\n";
        return true;
      }
      if (byte == '\r') {
        lineEnd = "\r\n";
        return true;
      }
    }
    end = start;
  }
  lineEnd = "\n";
  return true;
}

// Finds where appended text starts: the first Ctrl-Z among the last 128 bytes, else the end.
void positionForAppending(Files::OpenFile& file) {
  struct stat status {};
  if (fstat(file.fd, &status) != 0) raiseErrno(errno, place::openForAppending);
  file.originalSize = status.st_size;
  std::int64_t windowStart = std::max<std::int64_t>(0, file.originalSize - appendWindow);
  std::string window(static_cast<std::size_t>(file.originalSize - windowStart), '\0');
  std::size_t got = 0;
  if (!readAt(file.fd, window.data(), window.size(), windowStart, got)) raiseErrno(errno, place::openForAppending);
  window.resize(got);
  std::size_t ctrlZAt = window.find(ctrlZ);
  std::size_t start = ctrlZAt == std::string::npos ? window.size() : ctrlZAt;
  file.writeAt = windowStart + static_cast<std::int64_t>(start);
  file.originalTail = window.substr(start);
  if (!findLineEnd(file.fd, file.writeAt, file.lineEnd)) raiseErrno(errno, place::openForAppending);
}

// Puts the file back as it was before anything was appended.
void restoreOriginal(Files::OpenFile& file) {
  if (!file.wrote) return;
  std::int64_t tailStart = file.originalSize - static_cast<std::int64_t>(file.originalTail.size());
  (void)!ftruncate(file.fd, static_cast<off_t>(file.originalSize));
  (void)writeAt(file.fd, file.originalTail.data(), file.originalTail.size(), tailStart);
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

void refuseDirectory(int fd, Place place) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    int err = errno;
    ::close(fd);
    raiseErrno(err, place);
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(fd);
    raiseRunTimeError(error::pathFileAccessError, place);
  }
}

}  // namespace

void Files::openForReading(const Text& path, int number) {
  Place place = place::openForReading;
  Opening opening = checkOpening(open_, path, number, Mode::reading, platform_.workingDirectory(), place);
  int fd = ::open(opening.host.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raiseErrno(errno, place, opening.host.directoryMissing);
  refuseDirectory(fd, place);
  auto file = std::make_unique<OpenFile>(Mode::reading, opening.fullPath, fd);
  file->reader.emplace([fd](char* into, std::size_t size) -> std::size_t {
    while (true) {
      ssize_t n = ::read(fd, into, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) raiseErrno(errno, place::readLine);
    }
  });
  open_[number] = std::move(file);
}

void Files::openForAppending(const Text& path, int number) {
  Place place = place::openForAppending;
  Opening opening = checkOpening(open_, path, number, Mode::appending, platform_.workingDirectory(), place);
  const char* host = opening.host.path.c_str();
  int fd = ::open(host, O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && !opening.host.directoryMissing) fd = ::open(host, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) raiseErrno(errno, place, opening.host.directoryMissing || errno == ENOENT);
  refuseDirectory(fd, place);
  auto file = std::make_unique<OpenFile>(Mode::appending, opening.fullPath, fd);
  positionForAppending(*file);
  open_[number] = std::move(file);
}

Text Files::readLine(int number) {
  OpenFile& file = fileFor(open_, number, place::readLine);
  if (file.mode != Mode::reading) raiseRunTimeError(error::inputPastEndOfFile, place::readLine);
  std::optional<Text> line = file.reader->readLine();
  if (!line) raiseRunTimeError(error::inputPastEndOfFile, place::readLine);
  return *line;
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
  if (lseek(file.fd, static_cast<off_t>(position - 1), SEEK_SET) < 0) raiseErrno(errno, place::seekToByte);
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
  if (writeAt(file.fd, file.held.data(), file.held.size(), file.writeAt)) {
    file.writeAt += static_cast<std::int64_t>(file.held.size());
    file.held.clear();
    return;
  }
  int err = errno;
  restoreOriginal(file);
  open.erase(number);
  raiseErrno(err, place);
}

// Ends the file behind the last byte written, dropping what stood behind a Ctrl-Z.
void cutBehindWritten(std::map<int, std::unique_ptr<Files::OpenFile>>& open, int number, Place place) {
  Files::OpenFile& file = *open.at(number);
  if (!file.wrote || file.writeAt >= file.originalSize) return;
  if (ftruncate(file.fd, static_cast<off_t>(file.writeAt)) == 0) return;
  int err = errno;
  restoreOriginal(file);
  open.erase(number);
  raiseErrno(err, place);
}

}  // namespace

void Files::writeLine(int number, const Text& text) {
  OpenFile& file = fileFor(open_, number, place::writeLine);
  if (file.mode != Mode::appending) raiseRunTimeError(error::badFileMode, place::writeLine);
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
