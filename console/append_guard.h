// The all-or-nothing side of appending: the file can be locked against other such appenders, what
// an append overwrites is kept on the disk before its first byte is written (a whole append's
// record in the user's own folder, else the overwritten bytes beside the file), and the file can be
// put back byte for byte as it was before the append.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/append_record.h"
#include "console/host.h"
#include "console/run_time_error.h"
#include "console/text.h"

namespace console {

// What a wait for another appender's lock does next: try again, end without the file (the person
// chose to leave), or give up with a run-time error.
enum class LockWait { tryAgain, leave, giveUp };
using LockWaiter = std::function<LockWait()>;

class AppendGuard {
 public:
  // The file as it is before anything is appended: its size, and the bytes from the first write
  // position to its end (an end-of-file mark and its padding, which the append overwrites).
  AppendGuard(std::string hostPath, bool regular, std::int64_t originalSize, std::string originalTail);

  // Takes the lock that appenders of the file share, asking `waiter` between tries while another
  // holds it: false when the waiter leaves. Giving up is run-time error 70, with a note.
  static bool lock(host::FileHandle file, const std::string& hostPath, const LockWaiter& waiter,
                   std::vector<Text>& notes, Address address);

  // The append is whole or nothing: before its first byte is written, its record is written here,
  // and nothing is kept beside the file.
  void recordIn(RecordPlace place);
  // Nothing is kept beside the file: a whole append without a place for its record.
  void keepNothingBeside() { keepBeside_ = false; }
  // Called before the text is written: the first time, the record of the append (a whole append
  // writes all its text at once, in writes that each end on a multiple of appendPieceSize or at
  // the text's end, and the record holds its digests), else the bytes the append overwrites are
  // kept in a file beside it. Only an append with a record needs the text's digests.
  void beforeWrite(const AppendedText& text, std::vector<Text>& notes, Address address);
  // Puts the file back as it was before anything was appended; when that cannot be finished, the
  // note says what the file holds and where its overwritten bytes are kept.
  bool putBack(host::FileHandle file, std::vector<Text>& notes);
  // The append is whole: what was kept of the file is no longer needed.
  void finished();
  // Nothing of the file is to be put back any more (it could not be reached again).
  void forget() { wrote_ = false; }

  bool wrote() const { return wrote_; }
  std::int64_t originalSize() const { return originalSize_; }
  // The bytes in front of the first write position, which the append never touches.
  std::int64_t untouchedBytes() const { return originalSize_ - static_cast<std::int64_t>(originalTail_.size()); }

 private:
  std::string hostPath_;
  bool regular_;
  std::int64_t originalSize_;
  std::string originalTail_;
  bool wrote_ = false;
  std::int64_t reach_ = 0;  // the end of the furthest write tried
  std::optional<RecordPlace> record_;  // nothing for an append without a record
  bool recordWritten_ = false;
  bool keepBeside_ = true;
  std::string savedCopy_;  // the host file beside it that keeps originalTail while it is overwritten
};

// What became of a cut-short append, as the next run found it: no record; the record alone left
// behind (the file as it was before that append); the file put back as it was before that append;
// or the append found whole. The waiter can leave while another appender holds the file.
enum class CutShort { none, untouched, putBack, finished, left };

// What the user is told of a file changed since an append to it was cut short, given the record
// when it can be read (what the append overwrote, and how long a text it was writing).
using ChangedNote = std::function<Text(const std::optional<AppendRecord>& record)>;

// Looks for the record of a cut-short append to the open file and puts the file right: a file that
// holds what it held before plus the beginning of what the append was writing is put back; a file
// that holds anything else is refused with run-time error 58 and the changed note, so that no byte
// a person wrote since is cut.
CutShort putRightCutShort(host::FileHandle file, const std::string& hostPath, const std::string& recordPath,
                          const LockWaiter& waiter, const ChangedNote& changedNote, std::vector<Text>& notes,
                          Address address);

}  // namespace console
