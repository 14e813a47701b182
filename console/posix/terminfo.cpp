/*
 * Finds the compiled terminfo entry for a terminal's name and reads single capabilities out of its
 * bytes. terminfoEntry() returns the raw file, and the query functions each take those bytes and
 * work out the offsets anew, so nothing is kept between calls. A header of six 16-bit numbers
 * gives the sizes of the sections behind it: names, booleans, numbers, string offsets. Damaged or
 * short entries count as lacking the capability.
 */
#include "console/posix/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace console::host {

namespace {

constexpr int legacyMagic = 0432;     // numbers of 16 bits
constexpr int extendedMagic = 01036;  // numbers of 32 bits
constexpr std::size_t coloursIndex = 13;  // `colors` among the numeric capabilities
// Among the boolean capabilities:
constexpr std::size_t autoMarginsIndex = 1;  // `am`
constexpr std::size_t eatNewlineGlitchIndex = 4;  // `xenl`
constexpr std::size_t bceIndex = 28;  // `bce`
constexpr std::size_t cursorAddressIndex = 10;  // `cup` among the string capabilities
constexpr std::size_t headerSize = 12;
constexpr std::size_t largestEntry = 1 << 16;

// The sign matters, since absent values are stored as negatives: the bytes FF FF give -1, while 00
// 01 give 256. The caller checks that at + width lies within the bytes.
long littleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  if (width == 2) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

// The order is the precedence: TERMINFO, then the user's own folder, then TERMINFO_DIRS or, when
// that is unset, the system's directories. "/a:" in TERMINFO_DIRS gives /a followed by the four
// system ones.
std::vector<std::string> searchDirectories() {
  std::vector<std::string> directories;
  if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') directories.emplace_back(own);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    directories.push_back(std::string(home) + "/.terminfo");
  }
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"};
  const char* listed = std::getenv("TERMINFO_DIRS");
  if (listed == nullptr) {
    directories.insert(directories.end(), system.begin(), system.end());
    return directories;
  }
  // An empty element stands for the system's directories.
  std::string_view rest = listed;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view element = rest.substr(0, colon);
    if (element.empty()) {
      directories.insert(directories.end(), system.begin(), system.end());
    } else {
      directories.emplace_back(element);
    }
    // Tested after the element is added, so an empty one behind a last colon, or an empty
    // variable, still counts.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return directories;
}

std::optional<std::string> readEntry(const std::string& path) {
  // Only a regular file is an entry: a FIFO in its place must not hold up the start.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(largestEntry), '\0');
  std::size_t got = 0;
  // A read may bring less than asked for, so it goes on until the end of the file, an error or a
  // full buffer; what lies beyond 64 KiB is left out.
  while (got < bytes.size()) {
    const ssize_t count = read(fd, bytes.data() + got, bytes.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  close(fd);
  bytes.resize(got);
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

// Where a compiled entry's numbers and string offsets lie.
struct EntryLayout {
  std::size_t numberWidth = 2;
  std::size_t numbers = 0;
  long numberCount = 0;
  std::size_t strings = 0;  // the string offsets, two bytes each
  long stringCount = 0;
};

// With 21 bytes of names and 38 booleans, the booleans end at 12 + 21 + 38 = 71, so the numbers
// start at 72. Fifteen numbers of 16 bits put the string offsets at 102; of 32 bits, at 132. Only
// the header is known to be there: whoever reads at these offsets checks them against the entry's
// size.
std::optional<EntryLayout> layoutOf(std::string_view entry) {
  if (entry.size() < headerSize) return std::nullopt;
  const long magic = littleEndian(entry, 0, 2);
  if (magic != legacyMagic && magic != extendedMagic) return std::nullopt;
  EntryLayout layout;
  layout.numberWidth = magic == legacyMagic ? 2 : 4;
  const long namesSize = littleEndian(entry, 2, 2);
  const long booleanCount = littleEndian(entry, 4, 2);
  layout.numberCount = littleEndian(entry, 6, 2);
  layout.stringCount = littleEndian(entry, 8, 2);
  // A negative count would turn into a huge offset once converted to size_t.
  if (namesSize < 0 || booleanCount < 0 || layout.numberCount < 0 || layout.stringCount < 0) return std::nullopt;
  layout.numbers = headerSize + static_cast<std::size_t>(namesSize + booleanCount);
  layout.numbers += layout.numbers % 2;  // the numbers start on an even byte
  layout.strings = layout.numbers + static_cast<std::size_t>(layout.numberCount) * layout.numberWidth;
  return layout;
}

bool booleanOfEntry(std::string_view entry, std::size_t index) {
  if (entry.size() < headerSize) return false;
  const long namesSize = littleEndian(entry, 2, 2);
  const long booleanCount = littleEndian(entry, 4, 2);
  // An entry may stop before the later capabilities: one with 5 booleans has indices 0 to 4, so
  // `xenl` can be read and `bce` counts as false.
  if (namesSize < 0 || booleanCount <= static_cast<long>(index)) return false;
  const std::size_t at = headerSize + static_cast<std::size_t>(namesSize) + index;
  return at < entry.size() && entry[at] == 1;
}

}  // namespace

std::optional<long> coloursOfEntry(std::string_view entry) {
  const auto layout = layoutOf(entry);
  if (!layout || layout->numberCount <= static_cast<long>(coloursIndex)) return std::nullopt;
  // With the numbers at 72, the colours lie at 72 + 13 * 2 = 98 in a 16-bit entry and at 72 + 13 *
  // 4 = 124 in a 32-bit one.
  const std::size_t at = layout->numbers + coloursIndex * layout->numberWidth;
  if (at + layout->numberWidth > entry.size()) return std::nullopt;
  const long colours = littleEndian(entry, at, layout->numberWidth);
  if (colours < 0) return std::nullopt;  // absent or cancelled
  return colours;
}

// Looks only at whether the offset is there, not at the string it leads to.
bool cursorAddressingOfEntry(std::string_view entry) {
  const auto layout = layoutOf(entry);
  if (!layout || layout->stringCount <= static_cast<long>(cursorAddressIndex)) return false;
  const std::size_t at = layout->strings + cursorAddressIndex * 2;
  return at + 2 <= entry.size() && littleEndian(entry, at, 2) >= 0;  // -1 absent, -2 cancelled
}

bool backgroundColourEraseOfEntry(std::string_view entry) { return booleanOfEntry(entry, bceIndex); }

// `am` alone means wrapping at the right edge; together with `xenl` the wrap waits until the next
// character is written.
bool pendingWrapOfEntry(std::string_view entry) {
  return booleanOfEntry(entry, autoMarginsIndex) && booleanOfEntry(entry, eatNewlineGlitchIndex);
}

std::optional<std::string> terminfoEntry(std::string_view term) {
  // A name is one file within a folder; a "/" would let TERM lead to other places.
  if (term.empty() || term.find('/') != std::string_view::npos) return std::nullopt;
  const std::string name(term);
  char hex[3];
  // Where char is signed, a first byte above 127 would be negative and index before the digits.
  const auto first = static_cast<unsigned char>(name[0]);
  hex[0] = "0123456789abcdef"[first >> 4];
  hex[1] = "0123456789abcdef"[first & 0x0f];
  hex[2] = '\0';
  // For "xterm" each directory is tried with x/xterm, then 78/xterm. The first regular file that
  // yields bytes wins, whatever they hold; the format is judged by the query functions.
  for (const std::string& directory : searchDirectories()) {
    // Entries sit in a folder named by their first letter, or by its code in hexadecimal.
    for (const std::string& folder : {std::string(1, name[0]), std::string(hex)}) {
      if (auto entry = readEntry(directory + "/" + folder + "/" + name)) return entry;
    }
  }
  return std::nullopt;
}

}  // namespace console::host
