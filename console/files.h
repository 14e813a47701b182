// Text files under file numbers 1 to 255, read line by line or appended to, with DOS paths.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "console/append_guard.h"
#include "console/dos_path.h"
#include "console/host_path.h"
#include "console/line_reader.h"
#include "console/platform.h"
#include "console/text.h"

namespace console {

class Files {
 public:
  explicit Files(Platform& platform);
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  void openForReading(const Text& path, int number);
  // Creates the file when it is missing.
  void openForAppending(const Text& path, int number);
  // Appending to a file that must end up either as it was or with everything written: it is
  // locked against other such appenders (while another holds it, the waiter says what to do; false
  // when it leaves), written at its close behind a record of the append on the disk, and put back
  // byte for byte at any other end.
  bool openForAppendingWhole(const NamedPath& path, int number, const LockWaiter& waiter);
  // Puts right a file whose whole append was cut short (see putRightCutShort in append_guard.h).
  CutShort putRightCutShort(const NamedPath& path, const LockWaiter& waiter);
  // For a file open for appending: true when the next line written starts a line of its own (at
  // the file's start or right behind a line end), false when it would continue an unended line.
  bool atLineStart(int number);
  // For a file open for appending: the byte offset (0 = the first byte) at which the next line
  // written starts.
  std::int64_t appendOffset(int number);
  // The next line without its line end (CR LF, a lone CR or a lone LF).
  Text readLine(int number);
  // Moves past the next line as readLine does, without returning it.
  void skipLine(int number);
  // The same, handing the line's bytes to `runs` on the way (in one or more runs).
  void skipLine(int number, const LineReader::LineRuns& runs);
  // Of the next line's characters, the `length` behind the first `skip` (fewer where the line ends
  // sooner), without reading the rest of a long line: the next read goes on right behind them.
  Text readLinePart(int number, std::size_t skip, std::size_t length);
  bool atEndOfFile(int number);
  // Appends the text and the line end the file already uses (LF for a new file).
  void writeLine(int number, const Text& text);
  // Appends the rest of a file open for reading to one open for appending, each line as readLine
  // reads it and writeLine writes it, in large blocks however short its lines are. A whole append
  // reads that rest at its close, through a handle of its own: the file may be closed before.
  void copyLines(int from, int to);
  // Before the rest of a file open for reading is written line by line (converted) to one open
  // with openForAppendingWhole: room for all of it is made at once, so that the bytes held for
  // the close are never moved to a larger place.
  void makeRoomForCopy(int from, int to);
  // The next read starts at this byte (1 = the first byte); 0 or less raises error 63.
  void seekToByte(int number, std::int64_t position);
  // The byte position (1 = the first byte) at which the next read starts.
  std::int64_t nextBytePosition(int number);
  // A number that is not open is ignored.
  void closeFile(int number);
  void closeAllFiles();
  bool isOpen(int number) const;
  // Called before every read of a file's bytes, so that reading a long file notices a stop.
  void checkForStopsWith(std::function<void()> check);
  // Puts every file opened with openForAppendingWhole back as it was, and forgets it.
  void putBackUnfinished();
  // What the user must know about files that could not be put back (which file, what it holds,
  // where its overwritten bytes are kept), each once.
  std::vector<Text> takeNotes();

  struct OpenFile;

 private:
  OpenFile& appendingFile(int number);
  void hold(OpenFile& file, int number, std::string_view bytes);
  bool openAppending(const NamedPath& path, int number, const LockWaiter* waiter);

  Platform& platform_;
  std::map<int, std::unique_ptr<OpenFile>> open_;
  std::vector<Text> notes_;
  std::function<void()> stopCheck_;
};

}  // namespace console
