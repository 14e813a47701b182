// PENNET.CFG read whole as the start-up pass reads it, every line through the clock's text-to-
// number rule: no input reads as not-a-number, a plain decimal number (however many digits, on
// either side of the point) reads as the nearest value a double holds, and the clock's colours are
// colours.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/line_reader.h"
#include "console/text.h"
#include "finisher/finisher.h"
#include "tests/fuzz/fuzz_support.h"

using fuzz_support::check;

namespace {

bool plainDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  const auto digitsOnly = [](std::string_view part) { return part.find_first_not_of("0123456789") == std::string_view::npos; };
  if (text.empty() || text[0] == '.' || !digitsOnly(text.substr(0, point))) return false;
  return point == std::string_view::npos || digitsOnly(text.substr(point + 1));
}

void checkLine(const std::string& line) {
  const double value = console::textToNumber(line);
  check(!std::isnan(value));
  if (plainDecimal(line)) check(value == std::strtod(line.c_str(), nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The first byte asks for "0." and that many hundreds of zeros in front of the file's first line,
  // where a number's digits go beyond any range.
  const std::string zeros = data[0] < 8 ? "0." + std::string(data[0] * 100u, '0') : "";
  const std::string file = zeros + std::string(bytes);
  std::size_t at = 0;
  console::LineReader reader([&](char* into, std::size_t room) {
    const std::size_t n = std::min(room, file.size() - at);
    std::memcpy(into, file.data() + at, n);
    at += n;
    return n;
  });
  std::string line5;
  for (int number = 1; number <= 5 && !reader.atEnd(); ++number) {
    std::optional<std::string> line = reader.readLine();
    check(line.has_value());
    checkLine(*line);
    if (number == 5) line5 = *line;
  }
  const finisher::ClockColours colours = finisher::clockColoursOf(line5);
  check(colours.foreground >= 0 && colours.foreground <= 31 && colours.background >= 0 && colours.background <= 15);
  return 0;
}
