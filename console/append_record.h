// The record of a whole append in progress. It is on the disk before the first byte of the file
// is touched, and holds what the file held where the append writes and, of everything the append
// writes, its length and a digest of each piece between the file's page boundaries, so that the
// next run on a file whose append was cut short (a kill, a power cut) can tell what became of it
// and put it right. A write cut short ends the file on a page boundary or at the end of a write,
// and every write of an append ends on one or at the text's end, so a cut-short append leaves
// whole pieces of its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/run_time_error.h"

namespace console {

// The text's pieces lie between the multiples of this size among the file's offsets.
constexpr std::int64_t appendPieceSize = 4096;

// A 64-bit digest of bytes, quick to take over a large text: it tells a piece as written from
// one that is not, not a piece made on purpose to look like it.
std::uint64_t digestOf(std::string_view bytes);

// The texts are views: of the append's own bytes when it is written, of the record's bytes when
// it is read back.
struct AppendRecord {
  host::FileIdentity identity;
  std::int64_t originalSize = 0;
  std::int64_t writeAt = 0;      // where the appended text starts
  std::string_view overwritten;  // the file's bytes from writeAt to originalSize
  std::int64_t textSize = 0;     // how many bytes the append writes
  std::vector<std::uint64_t> pieceDigests;
  std::string_view hostPath;  // the file's name as the append opened it, for the user
};

// What an append writes at writeAt, as its record keeps it: its length and its pieces' digests,
// taken block by block while the text is made, so that it is never held whole. Every block but
// the last ends where the file's offset is a multiple of appendPieceSize.
struct AppendedText {
  std::int64_t writeAt = 0;
  std::int64_t size = 0;
  std::vector<std::uint64_t> pieceDigests;

  // Takes the next block of the text.
  void add(std::string_view block);
  // True when the block, made again `from` bytes into the text, is the one that add() took there.
  bool holdsAt(std::int64_t from, std::string_view block) const;
};

// A text held whole, written at writeAt.
AppendedText appendedTextOf(std::int64_t writeAt, std::string_view text);

// The record of an append of the text, which overwrites `overwritten`.
AppendRecord recordOf(host::FileIdentity identity, std::int64_t originalSize, std::string_view overwritten,
                      const AppendedText& text, std::string_view hostPath);

// The record's bytes: a magic line, a line of numbers that measure the rest, the overwritten
// bytes, the digests, the host path.
std::string encodeRecord(const AppendRecord& record);
// Reads a record file whole; a missing one is error 53.
int readRecordFile(const std::string& hostPath, std::string& bytes);
// Nothing for bytes that are no such record. A record of the earlier kind, which held the whole
// text, is read as one of digests.
std::optional<AppendRecord> decodeRecord(std::string_view bytes);

// What a record in the user's state folder is of: the start of its name, and the program whose
// next run on the file puts right the change that the record tells of when it was cut short.
struct RecordKind {
  std::string_view prefix;
  std::string_view program;
};
// A signing's append to the reply; a spell check's write-back of the checked words.
inline constexpr RecordKind signingRecord{"append", "pennet"};
inline constexpr RecordKind writeBackRecord{"spell", "pennet-spell"};

// The name of a file's record: from the file's identity, so that every name of the file (a hard
// link, a new name after a rename) finds it.
std::string recordNameOf(const RecordKind& kind, const host::FileIdentity& identity);

// Where the record of a change to an open file lies, and what names it.
struct RecordPlace {
  std::string path;
  host::FileIdentity identity;
  RecordKind kind;
};
// Nothing where the user has no state folder (see host::userStateFile); a folder there that others
// may write to is a run-time error, as is a file whose identity cannot be read.
std::optional<RecordPlace> recordPlaceOf(Platform& platform, host::FileHandle file, const RecordKind& kind,
                                         Address address);

// What the file holds, measured against the record of an append to it: as before the append; the
// append begun (whole pieces of its text written, the overwritten bytes behind them where they
// still stand); the append whole; or anything else, which a person may have written since.
enum class AppendState { original, begun, finished, changed };

// How many bytes from writeAt on stateOf needs to see in a file of `size` bytes; nothing when the
// size alone shows a change.
std::optional<std::size_t> bytesToCompare(const AppendRecord& record, std::int64_t size);
// `fromWriteAt` is the file's bytes from writeAt to its end.
AppendState stateOf(const AppendRecord& record, std::int64_t size, std::string_view fromWriteAt);

}  // namespace console
