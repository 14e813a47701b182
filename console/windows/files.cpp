// The host file calls on Windows: handles, reads and writes at an offset, Windows error codes
// mapped to run-time errors.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/run_time_error.h"
#include "console/windows/wide_text.h"
#include "console/windows/error.h"

namespace console::host {
namespace {

// A FileHandle carries the bits of the HANDLE itself, so casting back is enough and no table has
// to be kept.
HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Other programs may read and write the file meanwhile, as under DOS's compatibility mode.
constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// On success the error is 0 and the caller owns the handle; on failure the handle is 0 and there
// is nothing to close.
OpenedFile openWith(const std::string& hostPath, DWORD access, DWORD disposition, bool directoryMissing) {
  HANDLE file = CreateFileW(windows::widePathOf(hostPath).c_str(), access, sharing, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {0, windows::runTimeErrorOf(GetLastError(), directoryMissing)};
  return {reinterpret_cast<FileHandle>(file), 0};
}

// Splits the offset into the two 32-bit halves Windows wants: 0x140000000 (5 GiB) becomes Offset
// 0x40000000 and OffsetHigh 1. A read or write given this position starts there, wherever the file
// pointer stands.
OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return position;
}

// The largest piece one call moves.
constexpr std::size_t largestPiece = 1 << 20;

// Keeps a size_t that may exceed a DWORD within its range: 2.5 MiB goes in three calls of 1, 1 and
// 0.5 MiB.
DWORD pieceOf(std::size_t left) { return static_cast<DWORD>(left < largestPiece ? left : largestPiece); }

}  // namespace

// A directory does not open without FILE_FLAG_BACKUP_SEMANTICS: access denied, error 75. Only
// files on a disk are read: a device (CON, NUL) or a pipe is refused at once.
OpenedFile openHostFile(const std::string& hostPath, Access access, bool directoryMissing) {
  DWORD rights = access == Access::reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  OpenedFile opened = openWith(hostPath, rights, OPEN_EXISTING, directoryMissing);
  if (opened.error == 0 && access == Access::reading && GetFileType(handleOf(opened.handle)) != FILE_TYPE_DISK) {
    // The caller gets handle 0 and could not close this one, so it is closed here.
    CloseHandle(handleOf(opened.handle));
    return {0, error::pathFileAccessError, false};
  }
  return opened;
}

OpenedFile createHostFile(const std::string& hostPath) {
  // OPEN_ALWAYS keeps the contents of an existing file and creates a missing one. A missing file
  // is therefore no reason to fail, and "not found" is reported as a missing path.
  return openWith(hostPath, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true);
}

int closeHostFile(FileHandle file) { return CloseHandle(handleOf(file)) ? 0 : windows::runTimeErrorOf(GetLastError()); }

// The copy has the same rights and refers to the same open file, but needs its own close. On
// failure `copy` is left untouched.
int duplicateHostFile(FileHandle file, FileHandle& copy) {
  HANDLE duplicate = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handleOf(file), GetCurrentProcess(), &duplicate, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return windows::runTimeErrorOf(GetLastError());
  }
  copy = reinterpret_cast<FileHandle>(duplicate);
  return 0;
}

// FlushFileBuffers needs write access, so a handle opened for reading only gets an error here.
int syncHostFile(FileHandle file) {
  return FlushFileBuffers(handleOf(file)) ? 0 : windows::runTimeErrorOf(GetLastError());
}

// Windows locks are mandatory for the bytes they cover: the lock covers one byte far beyond any
// end of file, so it keeps out other appenders only and readers and writers go on as before.
int tryLockHostFile(FileHandle file, bool& locked) {
  OVERLAPPED position = at(INT64_MAX - 1);
  locked = LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position) != 0;
  const DWORD failure = locked ? ERROR_SUCCESS : GetLastError();
  // A lock held by someone else is no error: the result is 0 with `locked` false, so callers must
  // look at both.
  if (locked || failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) return 0;
  // A file system without locks leaves the file unlocked, and the append goes on.
  locked = failure == ERROR_INVALID_FUNCTION;
  return locked ? 0 : windows::runTimeErrorOf(failure);
}

namespace {

// Fills a file just created for the bytes and brings it to the disk; on a failure it is removed.
int fillNewFile(HANDLE file, const std::string& hostPath, std::initializer_list<std::string_view> pieces) {
  FileHandle handle = reinterpret_cast<FileHandle>(file);
  int failure = 0;
  std::int64_t at = 0;
  // Pieces are laid end to end: 3 and 5 bytes go to offsets 0 and 3. After the first failure
  // nothing more is written.
  for (std::string_view piece : pieces) {
    if (failure == 0) failure = writeHostFile(handle, piece.data(), piece.size(), at);
    at += static_cast<std::int64_t>(piece.size());
  }
  if (failure == 0) failure = syncHostFile(handle);
  // Closes the handle whatever happened before, and ahead of the removal: the file is opened
  // without sharing, so DeleteFileW would fail while it is still open.
  int closing = closeHostFile(handle);
  // The earliest failure is the one reported; an error on closing counts only when all went well
  // until then.
  if (failure == 0) failure = closing;
  if (failure != 0) DeleteFileW(windows::widePathOf(hostPath).c_str());
  return failure;
}

// Share mode 0 keeps other programs from opening the file until it is closed, so nobody reads it
// half written.
HANDLE createForWriting(const std::string& hostPath, DWORD disposition) {
  return CreateFileW(windows::widePathOf(hostPath).c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

int writeNewHostFile(const std::string& hostPath, std::string_view bytes) {
  // CREATE_NEW checks and creates in one step, so an existing file is never overwritten, nor
  // removed by fillNewFile after a failure.
  HANDLE file = createForWriting(hostPath, CREATE_NEW);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD failure = GetLastError();
    // runTimeErrorOf has no case for ERROR_FILE_EXISTS and would make it a path/file access error,
    // hence the test here.
    return failure == ERROR_FILE_EXISTS ? error::fileAlreadyExists : windows::runTimeErrorOf(failure);
  }
  return fillNewFile(file, hostPath, {bytes});
}

int writeHostFileDurably(const std::string& hostPath, std::initializer_list<std::string_view> pieces) {
  // The bytes first go to a file beside the target, "a.dat.new" for "a.dat", and take its name
  // only once they are on the disk. A failure while writing leaves the old file whole. Being in
  // the same directory, the move is a mere rename.
  const std::string fresh = hostPath + ".new";
  // CREATE_ALWAYS overwrites a ".new" file left by an interrupted run.
  HANDLE file = createForWriting(fresh, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return windows::runTimeErrorOf(GetLastError());
  int failure = fillNewFile(file, fresh, pieces);
  // MOVEFILE_WRITE_THROUGH returns once the new name is on the disk.
  if (failure == 0 && !MoveFileExW(windows::widePathOf(fresh).c_str(), windows::widePathOf(hostPath).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = windows::runTimeErrorOf(GetLastError());
    // fillNewFile cleans up only after its own failures, so a failed move removes the file here,
    // after the error code has been fetched.
    DeleteFileW(windows::widePathOf(fresh).c_str());
  }
  return failure;
}

int hostFileIdentity(FileHandle file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handleOf(file), &information)) return windows::runTimeErrorOf(GetLastError());
  // Volume serial number and 64-bit file index together tell whether two open handles mean the
  // same file, even when opened by different paths.
  identity = {information.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return 0;
}

int removeHostFile(const std::string& hostPath) {
  return DeleteFileW(windows::widePathOf(hostPath).c_str()) ? 0 : windows::runTimeErrorOf(GetLastError());
}

// Reads until `size` bytes are there or the file ends. A short read returns 0 as well, so callers
// must check `got`: 10 bytes wanted at offset 95 of a 100-byte file give 5.
int readHostFile(FileHandle file, char* into, std::size_t size, std::int64_t offset, std::size_t& got) {
  got = 0;
  while (got < size) {
    OVERLAPPED position = at(offset + static_cast<std::int64_t>(got));
    DWORD read = 0;
    if (!ReadFile(handleOf(file), into + got, pieceOf(size - got), &read, &position)) {
      DWORD failure = GetLastError();
      // A read that starts at or beyond the end can fail with this code instead of returning 0
      // bytes; it means the end, not an error.
      if (failure == ERROR_HANDLE_EOF) break;
      return windows::runTimeErrorOf(failure);
    }
    if (read == 0) break;
    got += read;
  }
  return 0;
}

// Repeats until all bytes are written. On a failure the pieces already written stay in the file.
int writeHostFile(FileHandle file, const char* from, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED position = at(offset + static_cast<std::int64_t>(done));
    DWORD written = 0;
    if (!WriteFile(handleOf(file), from + done, pieceOf(size - done), &written, &position)) {
      return windows::runTimeErrorOf(GetLastError());
    }
    // Without this, a call that succeeds but writes nothing would repeat forever.
    if (written == 0) return error::diskFull;
    done += written;
  }
  return 0;
}

int hostFileSize(FileHandle file, std::int64_t& size) {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handleOf(file), &length)) return windows::runTimeErrorOf(GetLastError());
  size = length.QuadPart;
  return 0;
}

// Cuts or extends the file to `size`. SetEndOfFile works at the file pointer, which therefore
// moves first; readHostFile and writeHostFile pass their own offsets and do not notice.
int truncateHostFile(FileHandle file, std::int64_t size) {
  LARGE_INTEGER position{};
  position.QuadPart = size;
  if (!SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN) || !SetEndOfFile(handleOf(file))) {
    return windows::runTimeErrorOf(GetLastError());
  }
  return 0;
}

// Windows text files end their lines with CR LF.
Text defaultLineEnd() { return "\r\n"; }

std::vector<std::string> regularFilesIn(const std::string& directory, int& failure) {
  failure = 0;
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(windows::widePathOf(joinHostPath(directory, "*")).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // An ordinary directory has at least the entries "." and "..", so finding nothing points to
    // the directory itself.
    failure = windows::runTimeErrorOf(GetLastError(), true);
    return names;
  }
  do {
    // The directory attribute also filters out "." and "..".
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(windows::textOf(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  // Sorted by plain string comparison, so "Z" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// Replaces an existing target. Without MOVEFILE_COPY_ALLOWED a move to another volume fails
// instead of becoming a copy.
int renameHostFile(const std::string& from, const std::string& to) {
  return MoveFileExW(windows::widePathOf(from).c_str(), windows::widePathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : windows::runTimeErrorOf(GetLastError());
}

namespace {

// FILETIME counts 100 ns from 1601; the seconds from there to 1970.
constexpr std::int64_t ticksPerSecond = 10'000'000;
// 369 years with 89 leap days are 134,774 days of 86,400 seconds.
constexpr std::int64_t secondsFrom1601To1970 = 11'644'473'600;

}  // namespace

std::optional<std::int64_t> modifiedSecond(const std::string& hostPath) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(windows::widePathOf(hostPath).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  const std::uint64_t ticks = static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  // Dividing before the shift to 1970 rounds down for earlier times too: half a second before 1970
  // gives -1.
  return static_cast<std::int64_t>(ticks / ticksPerSecond) - secondsFrom1601To1970;
}

int setModifiedSecond(const std::string& hostPath, std::int64_t second) {
  HANDLE file = CreateFileW(windows::widePathOf(hostPath).c_str(), FILE_WRITE_ATTRIBUTES, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return windows::runTimeErrorOf(GetLastError());
  // Second 0 becomes 116,444,736,000,000,000 ticks. A second before 1601 would be negative and
  // wrap in the unsigned conversion.
  const std::uint64_t ticks = static_cast<std::uint64_t>(second + secondsFrom1601To1970) * ticksPerSecond;
  FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  // The null pointers leave the creation and access times alone. The error is fetched before
  // CloseHandle can change it.
  const int failure = SetFileTime(file, nullptr, nullptr, &time) ? 0 : windows::runTimeErrorOf(GetLastError());
  CloseHandle(file);
  return failure;
}

}  // namespace console::host
