/*
 * Finds the directories a setup works with, copies example files into one of them, and handles the
 * text and time stamp of a reply file. The place of the directory is worked out first and only
 * then tested for existence, so a caller can also learn where a missing one belongs. Copying reads
 * each example whole and hands its bytes to the step that adds a file, which leaves existing
 * entries alone. The stamp check and the tagline splitter share one line splitter. File operations
 * report failure as a number, 0 meaning success; nothing is kept between calls.
 */
#include "console/setup.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "console/dos_path.h"
#include "console/host.h"

namespace console::setup {
namespace {

constexpr std::int64_t readChunk = 1 << 16;

// The lines are views into `bytes`, which must outlive them. A final line without a line end
// counts, and a line end at the very end adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> linesOf(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string_view line = bytes.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "*Pennet 2.0 * ...": the tag, a version and the separator of the fields.
bool isStampLine(std::string_view line) {
  // The size test comes before the index because a line that is only the tag has no character
  // there. The separator is searched for after the tag, so it must follow the version.
  constexpr std::string_view tag = "*Pennet ";
  return line.starts_with(tag) && line.size() > tag.size() && isDigit(line[tag.size()]) &&
         line.find(" * ", tag.size()) != std::string_view::npos;
}

// The entry of the directory that the name stands for, as PENNET finds its own files there.
HostPath entryIn(const std::string& directory, std::string_view name) {
  Text dosDirectory = dosDirectoryOf(directory);
  if (!dosDirectory.ends_with('\\')) dosDirectory += '\\';
  return resolveHostPath(dosDirectory + Text(name), directory);
}

}  // namespace

// A non-empty PENNET_HOME wins, taken from the working directory when relative. Otherwise the
// older place is chosen only when it exists as a directory and the newer one does not; the result
// itself need not exist.
std::optional<std::string> pennetDirectoryPlace(Platform& platform) {
  if (std::optional<std::string> named = platform.environmentValue("PENNET_HOME"); named && !named->empty()) {
    return host::isAbsoluteHostPath(*named) ? *named : host::joinHostPath(platform.workingDirectory(), *named);
  }
  const host::SettingsPlaces places = host::settingsPlaces(platform);
  if (!places.settings) return places.older;
  std::string newer = host::joinHostPath(*places.settings, "pennet");
  if (places.older && !host::isHostDirectory(newer) && host::isHostDirectory(*places.older)) return places.older;
  return newer;
}

std::optional<std::string> pennetDirectory(Platform& platform) {
  std::optional<std::string> place = pennetDirectoryPlace(platform);
  if (place && host::isHostDirectory(*place)) return place;
  return std::nullopt;
}

std::optional<std::string> examplesDirectory(const std::string& programDirectory, std::string_view installedExamples) {
  for (std::string_view place : {installedExamples, std::string_view("examples")}) {
    std::string candidate = host::joinHostPath(programDirectory, place);
    if (host::isHostDirectory(candidate)) return candidate;
  }
  return std::nullopt;
}

// A file over the limit comes back with `tooLarge` set, no bytes and error 0 unless closing fails,
// so callers must test both fields.
FileBytes readFileBytes(const std::string& hostPath, std::int64_t limit) {
  FileBytes file;
  const host::OpenedFile opened = host::openHostFile(hostPath, host::Access::reading, false);
  if (opened.error != 0) {
    file.error = opened.error;
    return file;
  }
  file.error = host::hostFileSize(opened.handle, file.size);
  file.tooLarge = file.error == 0 && file.size > limit;
  // The file may grow while it is read: the read stops at the size it had, or at the limit.
  while (file.error == 0 && !file.tooLarge && static_cast<std::int64_t>(file.bytes.size()) < file.size) {
    const std::size_t at = file.bytes.size();
    // Grows the buffer by one chunk at most, then trims it to what arrived: 100000 bytes are asked
    // for as 65536 and then 34464. A read of nothing ends the loop, so a file that shrank
    // meanwhile gives fewer bytes than `size`.
    file.bytes.resize(at + static_cast<std::size_t>(std::min(readChunk, file.size - static_cast<std::int64_t>(at))));
    std::size_t got = 0;
    file.error = host::readHostFile(opened.handle, file.bytes.data() + at, file.bytes.size() - at, static_cast<std::int64_t>(at), got);
    file.bytes.resize(at + got);
    if (got == 0) break;
  }
  const int closing = host::closeHostFile(opened.handle);
  // An earlier read error is kept in preference to the one from closing.
  if (file.error == 0) file.error = closing;
  return file;
}

CopyStep addFile(const std::string& directory, const std::string& name, std::string_view bytes) {
  CopyStep step{name};
  const HostPath existing = entryIn(directory, name);
  // An entry that is already there is not a failure: the step returns with error 0 and `created`
  // false, and the file keeps its contents.
  if (existing.error != 0 || existing.lastPartFound) {
    step.error = existing.error;
    return step;
  }
  step.error = host::writeNewHostFile(host::joinHostPath(directory, name), bytes);
  step.created = step.error == 0;
  return step;
}

// Stops at the first failure and returns it; files copied before that stay. Running it again is
// harmless to them, as existing names are passed over.
int copyExamples(const std::string& examples, const std::string& directory, const std::vector<std::string>& skipped,
                 const CopyReport& report) {
  int failure = 0;
  const std::vector<std::string> names = host::regularFilesIn(examples, failure);
  for (const std::string& name : names) {
    if (failure != 0) break;
    if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
    // The examples are small text files; a limit keeps a stray large file out.
    constexpr std::int64_t exampleLimit = 1 << 20;
    const FileBytes example = readFileBytes(host::joinHostPath(examples, name), exampleLimit);
    failure = example.tooLarge ? 75 : example.error;
    if (failure != 0) break;
    const CopyStep step = addFile(directory, name, example.bytes);
    // Reported before the error is looked at, so the caller also hears of the step that failed. An
    // example that could not be read gets no report.
    report(step);
    failure = step.error;
  }
  return failure;
}

bool endsWithStampLine(std::string_view reply) {
  const std::vector<std::string_view> lines = linesOf(reply);
  // Searches from the end, passing over blank lines and lines that begin with "---", so the stamp
  // may be followed by those and nothing else.
  auto last = std::find_if(lines.rbegin(), lines.rend(), [](std::string_view line) { return !isBlank(line) && !line.starts_with("---"); });
  return last != lines.rend() && isStampLine(*last);
}

std::vector<std::string> taglineEntries(std::string_view bytes, std::string_view lineEnd) {
  const std::vector<std::string_view> lines = linesOf(bytes);
  // A single line that is exactly "%" anywhere makes the whole text a list of entries of several
  // lines; without one, each non-empty line is an entry. With "\n" as line end, "a\nb\n%\nc" gives
  // "a\nb\n" and "c\n".
  const bool fortune = std::find(lines.begin(), lines.end(), "%") != lines.end();
  std::vector<std::string> entries;
  std::string entry;
  for (std::string_view line : lines) {
    if (!fortune) {
      if (!line.empty()) entries.push_back(std::string(line) + std::string(lineEnd));
    } else if (line == "%") {
      // Two separators in a row, or one at the start, add no empty entry.
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += std::string(line) + std::string(lineEnd);
    }
  }
  // The last entry needs no closing "%". In the line-by-line form `entry` is still empty here.
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

// Makes the reply's time stamp later than the second the work started, so that a change within
// that same second is noticed. With a start of 1000 and a stamp of 1000, the file is set to 1001
// and the call returns once the clock reads 1001. A later stamp returns at once; an unreadable one
// is set as well.
int settleTimeStamp(const std::string& reply, std::int64_t startedSecond) {
  const std::optional<std::int64_t> modified = host::modifiedSecond(reply);
  if (modified && *modified > startedSecond) return 0;
  // A failure here does not skip the wait below; it is returned afterwards.
  const int failure = host::setModifiedSecond(reply, startedSecond + 1);
  // A mail reader also takes a file stamped after its own look for one changed since it looked:
  // the stamp must not lie ahead of the clock when the reader looks, by the whole-second clock
  // that readers ask (time(), which may lag the precise clock by a tick).
  std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::seconds(startedSecond + 1)));
  while (std::time(nullptr) <= startedSecond) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return failure;
}

}  // namespace console::setup
