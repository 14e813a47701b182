// Text files under file numbers 1 to 255, read line by line or appended to, with DOS paths.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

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
  // For a file open for appending: true when the next line written starts a line of its own (at
  // the file's start or right behind a line end), false when it would continue an unended line.
  bool atLineStart(int number);
  // The next line without its line end (CR LF, a lone CR or a lone LF).
  Text readLine(int number);
  // Moves past the next line as readLine does, without returning it.
  void skipLine(int number);
  // The same, handing the line's bytes to `runs` on the way (in one or more runs).
  void skipLine(int number, const LineReader::LineRuns& runs);
  bool atEndOfFile(int number);
  // Appends the text and the line end the file already uses (LF for a new file).
  void writeLine(int number, const Text& text);
  // The next read starts at this byte (1 = the first byte); 0 or less raises error 63.
  void seekToByte(int number, std::int64_t position);
  // The byte position (1 = the first byte) at which the next read starts.
  std::int64_t nextBytePosition(int number);
  // A number that is not open is ignored.
  void closeFile(int number);
  void closeAllFiles();
  bool isOpen(int number) const;

  struct OpenFile;

 private:
  Platform& platform_;
  std::map<int, std::unique_ptr<OpenFile>> open_;
};

}  // namespace console
