// The host file calls on POSIX: descriptors, pread/pwrite, errno mapped to run-time errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "console/host.h"
#include "console/posix/directories.h"
#include "console/run_time_error.h"

namespace console::host {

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

namespace {

int descriptor(FileHandle file) { return static_cast<int>(file); }

// A call interrupted by a signal is made again, a bounded number of times, so that a stop from
// outside is still seen.
constexpr int interruptedRetries = 100;

template <typename Call>
auto retryInterrupted(Call call) {
  auto result = call();
  for (int retry = 0; result < 0 && errno == EINTR && retry < interruptedRetries; ++retry) result = call();
  return result;
}

// Only regular files are read: a directory, a device (/dev/zero) or a FIFO is refused at once.
// Appending also takes a character device (/dev/null, /dev/full), which keeps nothing to put back;
// a block device (a disk), a FIFO, a socket or a directory is refused before a byte is written.
// Opening never waits for a FIFO's other end.
OpenedFile refuseUnfit(int fd, Access access) {
  struct stat status {};
  int failure = fstat(fd, &status) != 0 ? errorOfErrno(errno) : 0;
  const bool fit = S_ISREG(status.st_mode) || (access == Access::readingAndWriting && S_ISCHR(status.st_mode));
  if (failure == 0 && !fit) failure = error::pathFileAccessError;
  if (failure == 0) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) failure = errorOfErrno(errno);
  }
  if (failure != 0) ::close(fd);
  return {fd, failure, S_ISREG(status.st_mode)};
}

}  // namespace

OpenedFile openHostFile(const std::string& hostPath, Access access, bool directoryMissing) {
  const int flags = (access == Access::reading ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = retryInterrupted([&] { return ::open(hostPath.c_str(), flags); });
  if (fd < 0) return {0, errorOfErrno(errno, directoryMissing)};
  return refuseUnfit(fd, access);
}

OpenedFile createHostFile(const std::string& hostPath) {
  int fd = retryInterrupted([&] { return ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666); });
  if (fd < 0) return {0, errorOfErrno(errno, errno == ENOENT)};
  return refuseUnfit(fd, Access::readingAndWriting);
}

namespace {

// Fills a file just opened for the bytes and brings it to the disk; on a failure it is removed.
int fillNewFile(int fd, const std::string& hostPath, std::initializer_list<std::string_view> pieces) {
  int failure = 0;
  std::int64_t at = 0;
  for (std::string_view piece : pieces) {
    if (failure == 0) failure = writeHostFile(fd, piece.data(), piece.size(), at);
    at += static_cast<std::int64_t>(piece.size());
  }
  if (failure == 0) failure = syncHostFile(fd);
  const int closing = closeHostFile(fd);
  if (failure == 0) failure = closing;
  if (failure != 0) ::unlink(hostPath.c_str());
  return failure;
}

}  // namespace

int writeNewHostFile(const std::string& hostPath, std::string_view bytes) {
  int fd = retryInterrupted([&] { return ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
  if (fd < 0) return errno == EEXIST ? error::fileAlreadyExists : errorOfErrno(errno);
  return fillNewFile(fd, hostPath, {bytes});
}

int writeHostFileDurably(const std::string& hostPath, std::initializer_list<std::string_view> pieces) {
  const std::string fresh = hostPath + ".new";
  int fd = retryInterrupted([&] { return ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600); });
  if (fd < 0) return errorOfErrno(errno);
  int failure = fillNewFile(fd, fresh, pieces);
  if (failure == 0 && ::rename(fresh.c_str(), hostPath.c_str()) != 0) {
    failure = errorOfErrno(errno);
    ::unlink(fresh.c_str());
  }
  if (failure != 0) return failure;
  // The rename is on the disk once the folder that holds both names is.
  const std::string folder = hostPath.substr(0, std::max<std::size_t>(1, hostPath.find_last_of('/')));
  const int folderFd = retryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (folderFd < 0) return errorOfErrno(errno);
  failure = syncHostFile(folderFd);
  ::close(folderFd);
  return failure;
}

int hostFileIdentity(FileHandle file, FileIdentity& identity) {
  struct stat status {};
  if (retryInterrupted([&] { return fstat(descriptor(file), &status); }) != 0) return errorOfErrno(errno);
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return 0;
}

int removeHostFile(const std::string& hostPath) {
  return retryInterrupted([&] { return ::unlink(hostPath.c_str()); }) == 0 ? 0 : errorOfErrno(errno);
}

int duplicateHostFile(FileHandle file, FileHandle& copy) {
  const int fd = retryInterrupted([&] { return fcntl(descriptor(file), F_DUPFD_CLOEXEC, 0); });
  if (fd < 0) return errorOfErrno(errno);
  copy = fd;
  return 0;
}

// The descriptor is gone after close() whatever it answers (on Linux a retry could close another).
int closeHostFile(FileHandle file) { return ::close(descriptor(file)) == 0 || errno == EINTR ? 0 : errorOfErrno(errno); }

// A device that keeps nothing (EINVAL) has nothing to bring to the disk.
int syncHostFile(FileHandle file) {
  return retryInterrupted([&] { return fsync(descriptor(file)); }) == 0 || errno == EINVAL ? 0 : errorOfErrno(errno);
}

// A write lock over the whole file: it needs a descriptor open for writing, so a program that may
// only read the reply cannot hold it. An open file description's lock (Linux) belongs to this
// descriptor alone, so closing another descriptor of the same file keeps it.
#ifdef F_OFD_SETLK
constexpr int setLockCommand = F_OFD_SETLK;
#else
constexpr int setLockCommand = F_SETLK;
#endif

int tryLockHostFile(FileHandle file, bool& locked) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  locked = retryInterrupted([&] { return fcntl(descriptor(file), setLockCommand, &whole); }) == 0;
  if (locked || errno == EACCES || errno == EAGAIN) return 0;
  // A file system without locks leaves the file unlocked, as DOS's compatibility mode does, and
  // the append goes on.
  locked = errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
  return locked ? 0 : errorOfErrno(errno);
}

int readHostFile(FileHandle file, char* into, std::size_t size, std::int64_t offset, std::size_t& got) {
  got = 0;
  int interrupted = 0;
  while (got < size) {
    ssize_t n = pread(descriptor(file), into + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR && ++interrupted < interruptedRetries) continue;
    if (n < 0) return errorOfErrno(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int writeHostFile(FileHandle file, const char* from, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  int interrupted = 0;
  while (done < size) {
    ssize_t n = pwrite(descriptor(file), from + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR && ++interrupted < interruptedRetries) continue;
    if (n < 0) return errorOfErrno(errno);
    if (n == 0) return error::diskFull;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int hostFileSize(FileHandle file, std::int64_t& size) {
  struct stat status {};
  if (retryInterrupted([&] { return fstat(descriptor(file), &status); }) != 0) return errorOfErrno(errno);
  size = status.st_size;
  return 0;
}

int truncateHostFile(FileHandle file, std::int64_t size) {
  return retryInterrupted([&] { return ftruncate(descriptor(file), static_cast<off_t>(size)); }) == 0 ? 0 : errorOfErrno(errno);
}

// The host's mail readers hand over replies with LF line ends.
Text defaultLineEnd() { return "\n"; }

std::vector<std::string> regularFilesIn(const std::string& directory, int& failure) {
  failure = 0;
  std::vector<std::string> files;
  std::shared_ptr<const std::vector<std::string>> names = namesIn(directory, failure);
  if (!names) {
    if (failure == 0) failure = error::pathNotFound;
    return files;
  }
  for (const std::string& name : *names) {
    struct stat status {};
    if (stat((directory + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

int renameHostFile(const std::string& from, const std::string& to) {
  return retryInterrupted([&] { return ::rename(from.c_str(), to.c_str()); }) == 0 ? 0 : errorOfErrno(errno);
}

std::optional<std::int64_t> modifiedSecond(const std::string& hostPath) {
  struct stat status {};
  if (stat(hostPath.c_str(), &status) != 0) return std::nullopt;
  return status.st_mtim.tv_sec;
}

// The access time stays as it is.
int setModifiedSecond(const std::string& hostPath, std::int64_t second) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(second), 0}};
  return utimensat(AT_FDCWD, hostPath.c_str(), times, 0) == 0 ? 0 : errorOfErrno(errno);
}

}  // namespace console::host
