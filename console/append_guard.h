// The all-or-nothing side of appending: what an append overwrites is kept until the file is whole
// again, the file can be locked against other such appenders, and it can be put back byte for
// byte as it was before the append.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/run_time_error.h"
#include "console/text.h"

namespace console {

class AppendGuard {
 public:
  // The file as it is before anything is appended: its size, and the bytes from the first write
  // position to its end (an end-of-file mark and its padding, which the append overwrites).
  AppendGuard(std::string hostPath, bool regular, std::int64_t originalSize, std::string originalTail);

  // The name beside the file under which the bytes an append overwrites are kept, and what the
  // user must know when a file of that name is left from an earlier append.
  static std::string savedCopyName(const std::string& hostPath);
  static Text leftOverNote(const std::string& hostPath);

  // Takes the lock that appenders of the file share; while another holds it, `whileLocked` runs
  // between tries.
  static void lock(host::FileHandle file, const std::function<void()>& whileLocked, Address address);

  // Called before bytes are written up to `reach`: the first time, the bytes the append overwrites
  // are kept in a file beside it.
  void beforeWrite(std::int64_t reach, std::vector<Text>& notes, Address address);
  // Puts the file back as it was before anything was appended; when that cannot be finished, the
  // note says what the file holds and where its overwritten bytes are kept.
  bool putBack(host::FileHandle file, std::vector<Text>& notes);
  // The append is whole: the kept bytes are no longer needed.
  void finished();
  // Nothing of the file is to be put back any more (it could not be reached again).
  void forget() { wrote_ = false; }

  bool wrote() const { return wrote_; }
  std::int64_t originalSize() const { return originalSize_; }
  // The bytes in front of the first write position, which the append never touches.
  std::int64_t untouchedBytes() const { return originalSize_ - static_cast<std::int64_t>(originalTail_.size()); }
  const std::string& hostPath() const { return hostPath_; }

 private:
  std::string hostPath_;
  bool regular_;
  std::int64_t originalSize_;
  std::string originalTail_;
  bool wrote_ = false;
  std::int64_t reach_ = 0;  // the end of the furthest write tried
  std::string savedCopy_;   // the host file that keeps originalTail while it is overwritten
};

}  // namespace console
