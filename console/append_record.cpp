#include "console/append_record.h"

#include <algorithm>
#include <sstream>

namespace console {
namespace {

const std::string_view recordMagic = "PENNET append record 1\n";

}  // namespace

EncodedRecord encodeRecord(const AppendRecord& record) {
  std::ostringstream head;
  head << recordMagic << record.identity.device << ' ' << record.identity.file << ' ' << record.originalSize << ' '
       << record.writeAt << ' ' << record.overwritten.size() << ' ' << record.text.size() << ' '
       << record.hostPath.size() << '\n'
       << record.overwritten;
  return {head.str(), record.text, record.hostPath};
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
  if (!bytes.starts_with(recordMagic)) return std::nullopt;
  bytes.remove_prefix(recordMagic.size());
  const std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string_view::npos) return std::nullopt;
  std::istringstream numbers{std::string(bytes.substr(0, lineEnd))};
  AppendRecord record;
  std::size_t overwritten = 0, text = 0, path = 0;
  numbers >> record.identity.device >> record.identity.file >> record.originalSize >> record.writeAt >> overwritten >>
      text >> path;
  bytes.remove_prefix(lineEnd + 1);
  if (!numbers || bytes.size() != overwritten + text + path) return std::nullopt;
  if (record.writeAt < 0 || record.originalSize - record.writeAt != static_cast<std::int64_t>(overwritten)) {
    return std::nullopt;
  }
  record.overwritten = bytes.substr(0, overwritten);
  record.text = bytes.substr(overwritten, text);
  record.hostPath = bytes.substr(overwritten + text);
  return record;
}

std::string recordNameOf(const host::FileIdentity& identity) {
  return "append-" + std::to_string(identity.device) + "-" + std::to_string(identity.file);
}

std::optional<std::size_t> bytesToCompare(const AppendRecord& record, std::int64_t size) {
  const auto longest = static_cast<std::int64_t>(std::max(record.overwritten.size(), record.text.size()));
  if (size < record.writeAt || size - record.writeAt > longest) return std::nullopt;
  return static_cast<std::size_t>(size - record.writeAt);
}

AppendState stateOf(const AppendRecord& record, std::int64_t size, std::string_view fromWriteAt) {
  if (bytesToCompare(record, size) != fromWriteAt.size()) return AppendState::changed;
  if (fromWriteAt == record.text) return AppendState::finished;
  if (fromWriteAt == record.overwritten) return AppendState::original;
  // Cut short after some bytes of the text: they stand at writeAt, and the overwritten bytes they
  // had not reached yet stand behind them, so the file is as long as before or as far as the text
  // reached.
  const std::string_view text = record.text, overwritten = record.overwritten;
  const std::size_t common =
      static_cast<std::size_t>(std::mismatch(fromWriteAt.begin(), fromWriteAt.end(), text.begin(), text.end()).first -
                               fromWriteAt.begin());
  if (fromWriteAt.size() > overwritten.size()) {
    return common == fromWriteAt.size() ? AppendState::begun : AppendState::changed;
  }
  if (fromWriteAt.size() < overwritten.size()) return AppendState::changed;
  for (std::size_t written = 0; written <= common; ++written) {
    if (fromWriteAt.substr(written) == overwritten.substr(written)) return AppendState::begun;
  }
  return AppendState::changed;
}

}  // namespace console
