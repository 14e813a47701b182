#include "console/append_record.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

namespace console {
namespace {

// The magic lines of records that keep digests of the text and of the earlier ones that kept the
// text itself; both are as long.
const std::string_view recordMagic = "PENNET append record 2\n";
const std::string_view wholeTextMagic = "PENNET append record 1\n";
constexpr std::size_t digestBytes = 8;

// Decimal numbers one after another, each after blanks; a number that is missing or out of range
// fails that one and every later read.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : rest_(text) {}
  template <class Number>
  NumberReader& read(Number& number) {
    rest_.remove_prefix(std::min(rest_.find_first_not_of(" \t"), rest_.size()));
    const auto [end, error] = allRead_ ? std::from_chars(rest_.data(), rest_.data() + rest_.size(), number)
                                       : std::from_chars_result{rest_.data(), std::errc::invalid_argument};
    allRead_ = error == std::errc();
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    return *this;
  }
  bool allRead() const { return allRead_; }

 private:
  std::string_view rest_;
  bool allRead_ = true;
};

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull, prime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t wordAt(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// One step of a lane: each step is one-to-one in the word and in the lane, so that a change to
// one word always changes its lane's state.
std::uint64_t stir(std::uint64_t lane, std::uint64_t word) { return std::rotl((lane ^ word) * prime1, 31); }

// Spreads every bit of the value over all the bits of the digest.
std::uint64_t avalanche(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53ull;
  return value ^ (value >> 33);
}

// Where the piece of the text that starts `from` bytes into it ends: at the file's next page
// boundary, or at the text's end.
std::size_t pieceEnd(std::int64_t writeAt, std::size_t textSize, std::size_t from) {
  const std::int64_t at = writeAt + static_cast<std::int64_t>(from);
  const std::int64_t boundary = (at / appendPieceSize + 1) * appendPieceSize;
  return std::min(textSize, static_cast<std::size_t>(boundary - writeAt));
}

std::uint64_t pieceCount(std::int64_t writeAt, std::int64_t textSize) {
  if (textSize == 0) return 0;
  return static_cast<std::uint64_t>((writeAt + textSize - 1) / appendPieceSize - writeAt / appendPieceSize + 1);
}

// The index of the piece that starts `from` bytes into a text written at writeAt.
std::size_t pieceAt(std::int64_t writeAt, std::int64_t from) {
  return static_cast<std::size_t>((writeAt + from) / appendPieceSize - writeAt / appendPieceSize);
}

// Hands the digest of each piece of the block (`from` bytes into a text written at writeAt) on.
template <typename Take>
void digestPieces(std::int64_t writeAt, std::int64_t from, std::string_view block, Take take) {
  const auto start = static_cast<std::size_t>(from);
  for (std::size_t at = start; at < start + block.size();) {
    const std::size_t end = pieceEnd(writeAt, start + block.size(), at);
    take(digestOf(block.substr(at - start, end - at)));
    at = end;
  }
}

}  // namespace

// Eight lanes take the text 64 bytes at a time, each stirring a word into its state; what is left
// over is stirred into their sum, which the length also enters.
std::uint64_t digestOf(std::string_view bytes) {
  constexpr std::size_t laneCount = 8;
  std::uint64_t lanes[laneCount];
  for (std::size_t lane = 0; lane < laneCount; ++lane) lanes[lane] = prime2 * (lane + 1);
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  for (; end - at >= static_cast<std::ptrdiff_t>(8 * laneCount); at += 8 * laneCount) {
    // Unrolled, the lanes stay in registers and their steps overlap.
#pragma GCC unroll 8
    for (std::size_t lane = 0; lane < laneCount; ++lane) lanes[lane] = stir(lanes[lane], wordAt(at + 8 * lane));
  }
  std::uint64_t digest = bytes.size();
  for (std::size_t lane = 0; lane < laneCount; ++lane) digest += std::rotl(lanes[lane], static_cast<int>(1 + 7 * lane));
  for (; end - at >= 8; at += 8) digest = stir(digest, wordAt(at));
  std::uint64_t last = 0;
  if (at != end) std::memcpy(&last, at, static_cast<std::size_t>(end - at));
  return avalanche(stir(digest, last));
}

void AppendedText::add(std::string_view block) {
  digestPieces(writeAt, size, block, [this](std::uint64_t digest) { pieceDigests.push_back(digest); });
  size += static_cast<std::int64_t>(block.size());
}

bool AppendedText::holdsAt(std::int64_t from, std::string_view block) const {
  if (from < 0 || from > size || static_cast<std::int64_t>(block.size()) > size - from) return false;
  std::size_t piece = pieceAt(writeAt, from);
  bool same = true;
  digestPieces(writeAt, from, block, [&](std::uint64_t digest) { same = same && digest == pieceDigests[piece++]; });
  return same;
}

AppendedText appendedTextOf(std::int64_t writeAt, std::string_view text) {
  AppendedText appended{.writeAt = writeAt, .size = 0, .pieceDigests = {}};
  appended.pieceDigests.reserve(pieceCount(writeAt, static_cast<std::int64_t>(text.size())));
  appended.add(text);
  return appended;
}

AppendRecord recordOf(host::FileIdentity identity, std::int64_t originalSize, std::string_view overwritten,
                      const AppendedText& text, std::string_view hostPath) {
  return {identity, originalSize, text.writeAt, overwritten, text.size, text.pieceDigests, hostPath};
}


std::string encodeRecord(const AppendRecord& record) {
  std::string bytes(recordMagic);
  for (const std::string& number :
       {std::to_string(record.identity.device), std::to_string(record.identity.file), std::to_string(record.originalSize),
        std::to_string(record.writeAt), std::to_string(record.overwritten.size()), std::to_string(record.textSize),
        std::to_string(record.hostPath.size())}) {
    bytes += number;
    bytes += ' ';
  }
  bytes.back() = '\n';
  bytes += record.overwritten;
  for (std::uint64_t digest : record.pieceDigests) {
    for (std::size_t byte = 0; byte < digestBytes; ++byte) bytes += static_cast<char>(digest >> (8 * byte));
  }
  return bytes += record.hostPath;
}

int readRecordFile(const std::string& hostPath, std::string& bytes) {
  const host::OpenedFile opened = host::openHostFile(hostPath, host::Access::reading, false);
  if (opened.error != 0) return opened.error;
  std::int64_t size = 0;
  int failure = host::hostFileSize(opened.handle, size);
  std::size_t got = 0;
  if (failure == 0) {
    bytes.assign(static_cast<std::size_t>(size), '\0');
    failure = host::readHostFile(opened.handle, bytes.data(), bytes.size(), 0, got);
    bytes.resize(got);
  }
  const int closing = host::closeHostFile(opened.handle);
  return failure != 0 ? failure : closing;
}

std::optional<AppendRecord> decodeRecord(std::string_view bytes) {
  const bool wholeText = bytes.starts_with(wholeTextMagic);
  if (!wholeText && !bytes.starts_with(recordMagic)) return std::nullopt;
  bytes.remove_prefix(recordMagic.size());
  const std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string_view::npos) return std::nullopt;
  NumberReader numbers{bytes.substr(0, lineEnd)};
  AppendRecord record;
  std::size_t overwritten = 0, path = 0;
  numbers.read(record.identity.device).read(record.identity.file).read(record.originalSize).read(record.writeAt);
  numbers.read(overwritten).read(record.textSize).read(path);
  bytes.remove_prefix(lineEnd + 1);
  if (!numbers.allRead() || record.writeAt < 0 || record.originalSize < record.writeAt || record.textSize < 0 ||
      record.textSize > std::numeric_limits<std::int64_t>::max() - record.writeAt ||
      static_cast<std::uint64_t>(record.originalSize - record.writeAt) != overwritten) {
    return std::nullopt;
  }
  const std::uint64_t textBytes = wholeText ? static_cast<std::uint64_t>(record.textSize)
                                            : digestBytes * pieceCount(record.writeAt, record.textSize);
  if (bytes.size() < overwritten || bytes.size() - overwritten < path || bytes.size() - overwritten - path != textBytes) {
    return std::nullopt;
  }
  record.overwritten = bytes.substr(0, overwritten);
  const std::string_view text = bytes.substr(overwritten, textBytes);
  record.hostPath = bytes.substr(overwritten + textBytes);
  if (wholeText) {
    record.pieceDigests = appendedTextOf(record.writeAt, text).pieceDigests;
    return record;
  }
  record.pieceDigests.resize(textBytes / digestBytes);
  for (std::size_t piece = 0; piece < record.pieceDigests.size(); ++piece) {
    for (std::size_t byte = 0; byte < digestBytes; ++byte) {
      record.pieceDigests[piece] |= std::uint64_t{static_cast<unsigned char>(text[piece * digestBytes + byte])} << (8 * byte);
    }
  }
  return record;
}

std::string recordNameOf(const RecordKind& kind, const host::FileIdentity& identity) {
  return std::string(kind.prefix) + "-" + std::to_string(identity.device) + "-" + std::to_string(identity.file);
}

std::optional<RecordPlace> recordPlaceOf(Platform& platform, host::FileHandle file, const RecordKind& kind,
                                         Address address) {
  host::FileIdentity identity;
  raiseOnFailure(host::hostFileIdentity(file, identity), address);
  int failure = 0;
  std::optional<std::string> path = host::userStateFile(platform, recordNameOf(kind, identity), failure);
  raiseOnFailure(failure, address);
  if (!path) return std::nullopt;
  return RecordPlace{std::move(*path), identity, kind};
}

std::optional<std::size_t> bytesToCompare(const AppendRecord& record, std::int64_t size) {
  const std::int64_t longest = std::max(static_cast<std::int64_t>(record.overwritten.size()), record.textSize);
  if (size < record.writeAt || size - record.writeAt > longest) return std::nullopt;
  return static_cast<std::size_t>(size - record.writeAt);
}

AppendState stateOf(const AppendRecord& record, std::int64_t size, std::string_view fromWriteAt) {
  if (bytesToCompare(record, size) != fromWriteAt.size()) return AppendState::changed;
  const std::string_view overwritten = record.overwritten;
  // The file holds the text up to `written` bytes, then the overwritten bytes it had not reached:
  // a write cut short, or one whose cut of the old end was not made yet.
  const auto writtenTo = [&](std::size_t written) {
    return fromWriteAt.size() == std::max(written, overwritten.size()) &&
           fromWriteAt.substr(written) == overwritten.substr(std::min(written, overwritten.size()));
  };
  AppendState state = writtenTo(0) ? AppendState::original : AppendState::changed;
  const auto textSize = static_cast<std::size_t>(record.textSize);
  for (std::size_t from = 0, piece = 0; from < textSize; ++piece) {
    const std::size_t end = pieceEnd(record.writeAt, textSize, from);
    if (end > fromWriteAt.size() || digestOf(fromWriteAt.substr(from, end - from)) != record.pieceDigests[piece]) break;
    from = end;
    if (end == textSize && fromWriteAt.size() == textSize) return AppendState::finished;
    if (state == AppendState::changed && writtenTo(end)) state = AppendState::begun;
  }
  return state;
}

}  // namespace console
