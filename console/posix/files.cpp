// The host file calls on POSIX: descriptors, pread/pwrite, errno mapped to run-time errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/host.h"
#include "console/run_time_error.h"

namespace console::host {
namespace {

int errorOfErrno(int err, bool directoryMissing = false) {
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

int descriptor(FileHandle file) { return static_cast<int>(file); }

// A directory opens on POSIX, but it is no text file.
OpenedFile refuseDirectory(int fd) {
  struct stat status {};
  int failure = fstat(fd, &status) != 0 ? errorOfErrno(errno) : S_ISDIR(status.st_mode) ? error::pathFileAccessError : 0;
  if (failure != 0) ::close(fd);
  return {fd, failure};
}

}  // namespace

OpenedFile openHostFile(const std::string& hostPath, Access access, bool directoryMissing) {
  int fd = ::open(hostPath.c_str(), (access == Access::reading ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return {0, errorOfErrno(errno, directoryMissing)};
  return refuseDirectory(fd);
}

OpenedFile createHostFile(const std::string& hostPath) {
  int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return {0, errorOfErrno(errno, errno == ENOENT)};
  return refuseDirectory(fd);
}

void closeHostFile(FileHandle file) { ::close(descriptor(file)); }

int readHostFile(FileHandle file, char* into, std::size_t size, std::int64_t offset, std::size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = pread(descriptor(file), into + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errorOfErrno(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int writeHostFile(FileHandle file, const char* from, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(descriptor(file), from + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errorOfErrno(errno);
    if (n == 0) return error::diskFull;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int hostFileSize(FileHandle file, std::int64_t& size) {
  struct stat status {};
  if (fstat(descriptor(file), &status) != 0) return errorOfErrno(errno);
  size = status.st_size;
  return 0;
}

int truncateHostFile(FileHandle file, std::int64_t size) {
  return ftruncate(descriptor(file), static_cast<off_t>(size)) == 0 ? 0 : errorOfErrno(errno);
}

// The host's mail readers hand over replies with LF line ends.
Text defaultLineEnd() { return "\n"; }

}  // namespace console::host
