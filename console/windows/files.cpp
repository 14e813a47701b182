// The host file calls on Windows: handles, reads and writes at an offset, Windows error codes
// mapped to run-time errors.
#include <windows.h>

#include <cstdint>

#include "console/host.h"
#include "console/run_time_error.h"
#include "console/windows/wide_text.h"
#include "console/windows/error.h"

namespace console::host {
namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Other programs may read and write the file meanwhile, as under DOS's compatibility mode.
constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OpenedFile openWith(const std::string& hostPath, DWORD access, DWORD disposition, bool directoryMissing) {
  HANDLE file = CreateFileW(windows::wideOf(hostPath).c_str(), access, sharing, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {0, windows::runTimeErrorOf(GetLastError(), directoryMissing)};
  return {reinterpret_cast<FileHandle>(file), 0};
}

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return position;
}

// The largest piece one call moves.
constexpr std::size_t largestPiece = 1 << 20;

DWORD pieceOf(std::size_t left) { return static_cast<DWORD>(left < largestPiece ? left : largestPiece); }

}  // namespace

// A directory does not open without FILE_FLAG_BACKUP_SEMANTICS: access denied, error 75.
OpenedFile openHostFile(const std::string& hostPath, Access access, bool directoryMissing) {
  DWORD rights = access == Access::reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  return openWith(hostPath, rights, OPEN_EXISTING, directoryMissing);
}

OpenedFile createHostFile(const std::string& hostPath) {
  return openWith(hostPath, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true);
}

int closeHostFile(FileHandle file) { return CloseHandle(handleOf(file)) ? 0 : windows::runTimeErrorOf(GetLastError()); }

int syncHostFile(FileHandle file) {
  return FlushFileBuffers(handleOf(file)) ? 0 : windows::runTimeErrorOf(GetLastError());
}

// Windows locks are mandatory for the bytes they cover: the lock covers one byte far beyond any
// end of file, so it keeps out other appenders only and readers and writers go on as before.
int tryLockHostFile(FileHandle file, bool& locked) {
  OVERLAPPED position = at(INT64_MAX - 1);
  locked = LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position) != 0;
  if (locked) return 0;
  DWORD failure = GetLastError();
  return failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING || failure == ERROR_INVALID_FUNCTION
             ? 0
             : windows::runTimeErrorOf(failure);
}

int writeNewHostFile(const std::string& hostPath, std::string_view bytes) {
  HANDLE file = CreateFileW(windows::wideOf(hostPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD failure = GetLastError();
    return failure == ERROR_FILE_EXISTS ? error::fileAlreadyExists : windows::runTimeErrorOf(failure);
  }
  FileHandle handle = reinterpret_cast<FileHandle>(file);
  int failure = writeHostFile(handle, bytes.data(), bytes.size(), 0);
  if (failure == 0) failure = syncHostFile(handle);
  int closing = closeHostFile(handle);
  if (failure == 0) failure = closing;
  if (failure != 0) DeleteFileW(windows::wideOf(hostPath).c_str());
  return failure;
}

int removeHostFile(const std::string& hostPath) {
  return DeleteFileW(windows::wideOf(hostPath).c_str()) ? 0 : windows::runTimeErrorOf(GetLastError());
}

int readHostFile(FileHandle file, char* into, std::size_t size, std::int64_t offset, std::size_t& got) {
  got = 0;
  while (got < size) {
    OVERLAPPED position = at(offset + static_cast<std::int64_t>(got));
    DWORD read = 0;
    if (!ReadFile(handleOf(file), into + got, pieceOf(size - got), &read, &position)) {
      DWORD failure = GetLastError();
      if (failure == ERROR_HANDLE_EOF) break;
      return windows::runTimeErrorOf(failure);
    }
    if (read == 0) break;
    got += read;
  }
  return 0;
}

int writeHostFile(FileHandle file, const char* from, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED position = at(offset + static_cast<std::int64_t>(done));
    DWORD written = 0;
    if (!WriteFile(handleOf(file), from + done, pieceOf(size - done), &written, &position)) {
      return windows::runTimeErrorOf(GetLastError());
    }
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

}  // namespace console::host
