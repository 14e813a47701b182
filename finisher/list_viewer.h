// The list viewer's parts that its tests look at directly.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "console/text.h"

namespace finisher {

// The title bar's text: "[ C:\MAIL\PENNET2.LST ]", shortened from the front of the directory
// when it would not fit the bar.
console::Text listTitleText(const console::Text& currentDirectory, const console::Text& fileName);

// Where the lines of a file begin, in the order of the file, at four bytes a line: the low 32 bits
// of each position, and the high bits only where they change, with the first line that has them.
// Positions only grow, so a file past 4 GiB needs one more pair for every 4 GiB it spans.
class LineStarts {
 public:
  // Room for `lines` positions, made at once so that the table never moves.
  explicit LineStarts(std::size_t lines) { lows_.reserve(lines); }

  void push_back(std::int64_t position);
  // The position of line `index` (0-based).
  std::int64_t operator[](std::size_t index) const;
  std::size_t size() const { return lows_.size(); }

 private:
  std::vector<std::uint32_t> lows_;
  // (first line, high bits), for every line at which the high bits change from those before it.
  std::vector<std::pair<std::size_t, std::uint32_t>> highs_;
};

}  // namespace finisher
