// The record of a whole append in progress. It is on the disk before the first byte of the file
// is touched, and holds what the file held where the append writes and everything the append
// writes, so that the next run on a file whose append was cut short (a kill, a power cut) can tell
// what became of it and put it right.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/host.h"

namespace console {

// The texts are views: of the append's own bytes when it is written, of the record's bytes when
// it is read back.
struct AppendRecord {
  host::FileIdentity identity;
  std::int64_t originalSize = 0;
  std::int64_t writeAt = 0;      // where the appended text starts
  std::string_view overwritten;  // the file's bytes from writeAt to originalSize
  std::string_view text;         // everything the append writes
  std::string_view hostPath;     // the file's name as the append opened it, for the user
};

// The record's bytes in the order they are written: the head (a magic line, a line of numbers that
// measure the rest, the overwritten bytes), then the text and the host path as they are, so that
// a long text is never copied.
struct EncodedRecord {
  std::string head;
  std::string_view text, hostPath;
};
EncodedRecord encodeRecord(const AppendRecord& record);
// Reads a record file whole; a missing one is error 53.
int readRecordFile(const std::string& hostPath, std::string& bytes);
// Nothing for bytes that are no such record; the record's texts are views of the bytes.
std::optional<AppendRecord> decodeRecord(std::string_view bytes);

// The name of a file's record: from the file's identity, so that every name of the file (a hard
// link, a new name after a rename) finds it.
std::string recordNameOf(const host::FileIdentity& identity);

// What the file holds, measured against the record of an append to it: as before the append; the
// append begun (part of its text written, the overwritten bytes behind it where they still stand);
// the append whole; or anything else, which a person may have written since.
enum class AppendState { original, begun, finished, changed };

// How many bytes from writeAt on stateOf needs to see in a file of `size` bytes; nothing when the
// size alone shows a change.
std::optional<std::size_t> bytesToCompare(const AppendRecord& record, std::int64_t size);
// `fromWriteAt` is the file's bytes from writeAt to its end.
AppendState stateOf(const AppendRecord& record, std::int64_t size, std::string_view fromWriteAt);

}  // namespace console
