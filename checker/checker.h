// pennet-check: reads the user's PENNET set-up and reports, file by file and line by line, what
// will bite in a mail reader. It only reads.
#pragma once

#include <optional>
#include <ostream>
#include <string>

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

// Writes the findings to out (a problem the set-up cannot be read for to err) and returns the exit
// code. Notes are written too, but do not count as something wrong.
int check(const SetUp& setUp, std::ostream& out, std::ostream& err);

}  // namespace checker
