// The SGR parameters among a terminal's bytes, to check what a program asked the terminal for.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Every parameter of every "ESC [ ... m" in the bytes, in order; an empty one counts as 0.
inline std::vector<int> sgrParameters(std::string_view bytes) {
  std::vector<int> parameters;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string_view::npos || bytes[end] != 'm') continue;
    const std::string_view numbers = bytes.substr(at + 2, end - at - 2);
    for (std::size_t start = 0; start <= numbers.size();) {
      const std::size_t stop = std::min(numbers.find(';', start), numbers.size());
      parameters.push_back(stop == start ? 0 : std::stoi(std::string(numbers.substr(start, stop - start))));
      start = stop + 1;
    }
  }
  return parameters;
}

// True when no parameter sets a colour: only reset (0), bold (1), blink (5) and reverse video (7).
inline bool noColourAsked(std::string_view bytes) {
  const std::vector<int> parameters = sgrParameters(bytes);
  return std::ranges::all_of(parameters, [](int p) { return p == 0 || p == 1 || p == 5 || p == 7; });
}

}  // namespace testing_support
