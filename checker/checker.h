// pennet-check: reads the user's PENNET set-up and reports, file by file and line by line, what
// will bite in a mail reader, and writes the index of the keys as a list file when asked to.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace checker {

struct SetUp {
  std::string directory;                      // where PENNET.CFG and the signature files lie
  std::optional<std::string> replyCharset;    // PENNET_REPLY_CHARSET as set
  std::string path;                           // PATH, for the spell checker
  std::string date = "01-01-2000";            // mm-dd-yyyy, for the stamp line as it would be written
  std::string timeOfDay = "00:00:00";         // hh:mm:ss
};

// Exit codes: nothing wrong, something wrong, the set-up cannot be read.
inline constexpr int nothingWrong = 0;
inline constexpr int somethingWrong = 1;
inline constexpr int cannotRead = 2;

// True when the directory holds a PENNET.CFG, as PENNET finds it.
bool holdsConfiguration(const std::string& directory);

// The index of the 35 keys: a first line that marks it as written by pennet-check, then one row
// a key, 1 to 9 then A to Z, each at most 80 columns: the key, its signature file (or that it
// falls back to PENNET.001), and the start of the signature's first line of text.
inline constexpr std::string_view indexTitle = "The signature keys, as pennet-check --index found them";
std::string keyIndex(const std::string& directory, std::string_view lineEnd);

// Writes the index as a list file, replacing only a file that is an index itself; a relative path
// lies in the set-up's directory. The message says why it was not written.
struct IndexWrite {
  enum Outcome { written, userList, failed } outcome;
  std::string message;
};
IndexWrite writeKeyIndex(const std::string& directory, const std::string& file, std::string_view lineEnd);

// Writes the findings to out (a problem the set-up cannot be read for to err) and returns the exit
// code. Notes are written too, but do not count as something wrong.
int check(const SetUp& setUp, std::ostream& out, std::ostream& err);

}  // namespace checker
