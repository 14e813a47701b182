// The parts of the Windows editor wrapper that work on texts and time stamps.
#include "wrapper/windows/editor_wrapper.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace editor_wrapper {

namespace {

// A last line without a line end still counts, and a final line end adds no empty line: "a\r\nb"
// and "a\nb\n" both give a and b.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // A failed find gives the largest value, which min turns into the end of the text.
    std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A FILETIME counts steps of 100 ns from 1601, so these seconds compare with each other but not
// with Unix time.
std::int64_t secondsOf(FILETIME time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10000000);
}

// Sharing everything lets this work while another program has the reply open. A failure is silent;
// settleTimeStamp sees it when it checks the time again.
void touch(const std::filesystem::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  SetFileTime(handle, nullptr, nullptr, &now);
  CloseHandle(handle);
}

}  // namespace

std::vector<std::string> taglineEntries(const std::string& bytes) {
  const std::vector<std::string> lines = linesOf(bytes);
  // One such line anywhere switches the whole file, and blank lines then belong to their entries.
  const bool fortune = std::find(lines.begin(), lines.end(), "%") != lines.end();
  std::vector<std::string> entries;
  std::string entry;
  for (const std::string& line : lines) {
    if (!fortune) {
      if (!line.empty()) entries.push_back(line + "\r\n");
    } else if (line == "%") {
      // Two "%" lines in a row give no empty entry.
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += line + "\r\n";
    }
  }
  // The last entry needs no "%" after it.
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

bool endsWithStampLine(const std::string& bytes) {
  const std::vector<std::string> lines = linesOf(bytes);
  if (lines.empty()) return false;
  const std::string& last = lines.back();
  constexpr std::string_view tag = "*Pennet ";
  // The cast matters: isdigit is undefined for negative values, which a plain char above 127 can
  // give.
  return last.starts_with(tag) && last.size() > tag.size() && std::isdigit(static_cast<unsigned char>(last[tag.size()])) &&
         last.find(" * ", tag.size()) != std::string::npos;
}

std::int64_t secondsNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return secondsOf(now);
}

std::optional<std::int64_t> modifiedSecond(const std::filesystem::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return secondsOf(data.ftLastWriteTime);
}

// With started at 100 and the file at 100, it waits for second 101, touches the file and looks
// again, giving up after three rounds.
void settleTimeStamp(const std::filesystem::path& reply, std::int64_t started) {
  for (int tries = 0; tries < 3; ++tries) {
    if (modifiedSecond(reply).value_or(0) > started) return;
    while (secondsNow() <= started) Sleep(100);
    touch(reply);
  }
}

}  // namespace editor_wrapper
