#include "checker/checker.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

#include "console/charset.h"
#include "console/dos_path.h"
#include "console/host.h"
#include "console/run_time_error.h"
#include "console/setup.h"
#include "finisher/finisher.h"

namespace checker {

namespace {

using console::Text;

constexpr std::size_t widestLine = 79;
constexpr std::size_t tabWidth = 8;
constexpr std::size_t netiquetteLines = 4;
constexpr char ctrlZ = 26;
constexpr unsigned char qwkLineEnd = 0xe3;
const std::string signatureKeys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view fallbackName = "PENNET.001";

// What the check found, in the order it is written.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void fault(const std::string& where, const std::string& what) {
    out_ << where << ": " << what << '\n';
    faults_ = true;
  }
  void note(const std::string& where, const std::string& what) { out_ << where << ": note: " << what << '\n'; }
  bool faults() const { return faults_; }

 private:
  std::ostream& out_;
  bool faults_ = false;
};

std::string hexByte(unsigned char byte) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

std::string at(const std::string& file, std::size_t line) { return file + ":" + std::to_string(line); }

// What pennet-check reads of a file; PENNET's own files are small texts, and a larger one is
// reported instead of read.
constexpr std::int64_t largestFile = 1 << 20;

// A file of the set-up as PENNET finds it, by the host's own look-up of a DOS name.
struct SetUpFile {
  std::string name;  // as the directory spells it
  console::setup::FileBytes contents;
};

console::HostPath lookUp(const std::string& directory, std::string_view dosName) {
  Text dosDirectory = console::dosDirectoryOf(directory);
  if (!dosDirectory.ends_with('\\')) dosDirectory += '\\';
  return console::resolveHostPath(dosDirectory + Text(dosName), directory);
}

std::optional<SetUpFile> findFile(const std::string& directory, std::string_view dosName) {
  const console::HostPath found = lookUp(directory, dosName);
  if (found.error == 0 && !found.lastPartFound) return std::nullopt;
  const std::string name = found.path.substr(found.path.find_last_of("/\\") + 1);
  if (found.error != 0) return SetUpFile{name, {{}, found.error}};
  return SetUpFile{name, console::setup::readFileBytes(found.path, largestFile)};
}

// Why a file that is there cannot be read, for a report.
std::string unreadable(const console::setup::FileBytes& file) {
  if (file.tooLarge) {
    return "is " + std::to_string(file.size) + " bytes, more than the " + std::to_string(largestFile) + " that pennet-check reads";
  }
  return "cannot be read (" + console::errorMessage(file.error) + ")";
}

// A text file as PENNET reads it: lines end at CR LF, a lone CR or a lone LF, and the text ends at
// the first Ctrl-Z. The lines keep their zero bytes here (PENNET drops them) so they can be named.
struct TextFile {
  std::vector<std::string> lines;
  bool textBehindCtrlZ = false;  // bytes other than Ctrl-Z, zero and line ends follow the first Ctrl-Z
};

TextFile splitLines(std::string_view bytes) {
  TextFile file;
  const std::size_t end = std::min(bytes.find(ctrlZ), bytes.size());
  // An end-of-file mark, with padding or a line end behind it, ends the text as meant.
  const std::string_view markAndPadding("\x1a\0\r\n", 4);
  if (end < bytes.size()) file.textBehindCtrlZ = bytes.substr(end).find_first_not_of(markAndPadding) != std::string_view::npos;
  for (std::size_t start = 0; start < end;) {
    const std::size_t stop = std::min(bytes.find_first_of("\r\n", start), end);
    file.lines.emplace_back(bytes.substr(start, stop - start));
    start = stop + 1;
    if (stop + 1 < end && bytes[stop] == '\r' && bytes[stop + 1] == '\n') ++start;
  }
  return file;
}

std::string withoutZeros(std::string line) {
  line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
  return line;
}

// The first byte of a line that is neither ASCII nor part of a UTF-8 character, and whether the
// line holds a UTF-8 character of more than one byte.
struct Utf8View {
  std::optional<std::size_t> strayByte;
  bool multiByte = false;
};

Utf8View viewAsUtf8(std::string_view line) {
  Utf8View view;
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto character = console::utf8Character(line.substr(i));
    if (!character || character->first == 0) {
      if (!view.strayByte) view.strayByte = i;
      ++i;
      continue;
    }
    view.multiByte = true;
    i += character->first;
  }
  return view;
}

// The columns a mail reader gives a line: one per character (per byte unless the file is UTF-8),
// a tab to the next multiple of eight.
std::size_t columnsOf(std::string_view line, bool utf8) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto character = utf8 ? console::utf8Character(line.substr(i)) : std::nullopt;
    const std::size_t length = character && character->first > 0 ? character->first : 1;
    columns = line[i] == '\t' ? (columns / tabWidth + 1) * tabWidth : columns + 1;
    i += length;
  }
  return columns;
}

// The signature's own lines: those after its sig-dash line when it has one, without the blank
// lines before and after them.
std::size_t signatureLineCount(const std::vector<std::string>& lines) {
  auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l == "-- " || l == "--"; });
  first = first == lines.end() ? lines.begin() : std::next(first);
  auto blank = [](const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; };
  auto last = lines.end();
  while (first != last && blank(*first)) ++first;
  while (last != first && blank(*std::prev(last))) --last;
  return static_cast<std::size_t>(last - first);
}

void checkSignatureLine(Report& report, const std::string& where, const std::string& line, bool fileHasUtf8,
                        std::optional<console::Charset> convertTo) {
  const std::string kept = withoutZeros(line);
  const Utf8View view = viewAsUtf8(kept);
  const std::string written = convertTo ? console::convertUtf8(kept, *convertTo) : kept;
  const bool utf8Written = fileHasUtf8 && (!convertTo || *convertTo == console::Charset::utf8);
  if (line == "--") report.fault(where, "a bare \"--\": the signature dash is \"-- \", with a blank (editors strip trailing blanks)");
  const auto control = std::find_if(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 32 && c != '\t') || byte == 127;
  });
  if (control != line.end()) {
    const auto byte = static_cast<unsigned char>(*control);
    report.fault(where, "control byte " + hexByte(byte) + (byte == 0 ? ", which PENNET drops" : " in the text"));
  }
  if (fileHasUtf8 && view.strayByte) {
    report.fault(where, "byte " + hexByte(static_cast<unsigned char>(kept[*view.strayByte])) +
                            " is neither ASCII nor UTF-8, beside UTF-8 text in this file");
  }
  if (const std::size_t columns = columnsOf(written, utf8Written); columns > widestLine) {
    report.fault(where, std::to_string(columns) + " columns: mail readers re-wrap lines over " + std::to_string(widestLine));
  }
  if (written.find(static_cast<char>(qwkLineEnd)) != std::string::npos) {
    report.fault(where, "byte 0xE3 (\xcf\x80 in code page 437) ends the line in a QWK packet");
  }
}

void checkSignature(Report& report, const std::string& name, const std::string& bytes,
                    std::optional<console::Charset> replyCharset) {
  const TextFile file = splitLines(bytes);
  const std::string text = bytes.substr(0, std::min(bytes.find(ctrlZ), bytes.size()));
  const bool fileHasUtf8 = viewAsUtf8(withoutZeros(text)).multiByte;
  // PENNET converts only a file that is wholly UTF-8.
  const bool converted = replyCharset && console::isUtf8Text(withoutZeros(text));
  for (std::size_t n = 0; n < file.lines.size(); ++n) {
    checkSignatureLine(report, at(name, n + 1), file.lines[n], fileHasUtf8, converted ? replyCharset : std::nullopt);
  }
  if (file.textBehindCtrlZ) {
    report.fault(at(name, file.lines.size() + 1), "a Ctrl-Z ends the text here: what follows it is never copied");
  }
  if (const std::size_t count = signatureLineCount(file.lines); count > netiquetteLines) {
    report.note(name, std::to_string(count) + " signature lines; the old netiquette limit is " + std::to_string(netiquetteLines));
  }
}

// "4 to 9, B, D to Z": runs of keys in menu order.
std::string keyRuns(const std::string& keys) {
  std::string runs;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i;
    while (j + 1 < keys.size() && signatureKeys.find(keys[j + 1]) == signatureKeys.find(keys[j]) + 1) ++j;
    if (!runs.empty()) runs += ", ";
    runs += keys[i];
    if (j > i) runs += std::string(j == i + 1 ? ", " : " to ") + keys[j];
    i = j + 1;
  }
  return runs;
}

void checkSignatures(Report& report, const std::string& directory, std::optional<console::Charset> replyCharset) {
  std::string withoutFile;
  for (char key : signatureKeys) {
    const auto found = findFile(directory, std::string("PENNET.00") + key);
    if (!found) {
      withoutFile += key;
      continue;
    }
    if (found->contents.tooLarge) {
      report.fault(found->name, unreadable(found->contents));
      continue;
    }
    if (found->contents.error != 0) {
      report.fault(found->name, unreadable(found->contents) + ": PENNET ends with an error when this signature is chosen");
      continue;
    }
    checkSignature(report, found->name, found->contents.bytes, replyCharset);
  }
  if (withoutFile.empty()) return;
  if (withoutFile.front() == '1') {
    report.fault("PENNET.001", "missing: ENTER and the keys " + keyRuns(withoutFile) +
                                   " show \"Where the heck is:\" and leave the reply unsigned");
  } else {
    report.note("PENNET.001", "the keys " + keyRuns(withoutFile) + " have no signature file of their own and sign with PENNET.001");
  }
}

void checkSpellChecker(Report& report, const std::string& where, const std::string& line1, const SetUp& setUp) {
  const std::size_t start = line1.find_first_not_of(" \t");
  if (start == std::string::npos) {
    report.fault(where, "the spell checker is on but has no command: start the line with \";\" to switch it off");
    return;
  }
  // A program name in double quotes may hold blanks ("C:\Program Files\...").
  const bool quoted = line1[start] == '"';
  const std::size_t nameStart = quoted ? start + 1 : start;
  const std::size_t nameEnd = line1.find_first_of(quoted ? "\"" : " \t", nameStart);
  const std::string program = line1.substr(nameStart, nameEnd - nameStart);
  if (!console::host::programFound(program, setUp.directory, setUp.path)) report.fault(where, "the spell checker \"" + program + "\" is not found on PATH");
  // pennet-spell runs the checker named behind it.
  const std::string name = program.substr(program.find_last_of("/\\") + 1);
  if (nameEnd != std::string::npos && (name == "pennet-spell" || name == "pennet-spell.exe")) {
    checkSpellChecker(report, where, line1.substr(nameEnd + (quoted ? 1 : 0)), setUp);
  }
}

void checkStampLine(Report& report, const std::string& configName, const std::array<Text, 5>& lines, const SetUp& setUp) {
  const auto parts = finisher::stampLineParts(lines, setUp.date, setUp.timeOfDay);
  std::size_t length = 0, cutIn = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (length <= finisher::stampLineLimit && length + parts[i].size() > finisher::stampLineLimit) cutIn = i;
    length += parts[i].size();
  }
  if (length <= finisher::stampLineLimit) return;
  Text written;
  for (const Text& part : parts) written += part;
  written.resize(finisher::stampLineLimit);
  // The tag comes first; the fields after it come from lines 2 to 4.
  report.fault(at(configName, std::max<std::size_t>(cutIn, 1) + 1),
               "the stamp line is " + std::to_string(length) + " characters and is cut at " +
                   std::to_string(finisher::stampLineLimit) + ": \"" + written + "\"");
}

bool switchedOff(const Text& line) { return !line.empty() && line[0] == ';'; }

// The stamp line is written as configuration lines 2 to 4 have it: UTF-8 there reaches a reply in
// another charset as it stands.
void checkStampCharset(Report& report, const std::string& configName, const std::array<Text, 5>& lines,
                       const std::string& charsetName) {
  for (std::size_t n = 1; n <= 3; ++n) {
    if (switchedOff(lines[n]) || !console::isUtf8Text(lines[n])) continue;
    report.fault(at(configName, n + 1), "UTF-8 text goes into the stamp line as it stands, not in the reply's charset (" +
                                            charsetName + ")");
  }
}

void checkClock(Report& report, const std::string& where, const Text& line5) {
  const finisher::ClockColours colours = finisher::clockColoursOf(line5);
  auto number = [](double value) {
    std::ostringstream text;
    text << value;
    return text.str();
  };
  if (colours.foregroundNotAColour) {
    report.fault(where, "clock foreground " + number(*colours.foregroundNotAColour) +
                            " is not a colour (0 to 31): the clock is drawn in " + std::to_string(colours.foreground));
  }
  if (colours.backgroundNotAColour) {
    report.fault(where, "clock background " + number(*colours.backgroundNotAColour) +
                            " is not a colour (0 to 15): the clock is drawn on " + std::to_string(colours.background));
  }
  if (colours.foreground % 16 == colours.background) {
    report.fault(where, "the clock is drawn " + std::to_string(colours.foreground) + " on " +
                            std::to_string(colours.background) + " and cannot be seen");
  }
}

constexpr std::size_t indexWidth = 80;

// The start of a signature's first line that is neither blank nor the sig-dash, a tab as a blank:
// as many characters as fit in `width` columns (UTF-8 ones counted as one each).
std::string firstTextOf(const std::string& bytes, std::size_t width) {
  for (std::string line : splitLines(bytes).lines) {
    line = withoutZeros(line);
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (line.find_first_not_of(' ') == std::string::npos || line == "-- ") continue;
    const bool utf8 = !viewAsUtf8(line).strayByte;
    std::size_t end = 0;
    for (std::size_t columns = 0; end < line.size() && columns < width; ++columns) {
      ++end;
      while (utf8 && end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    }
    return line.substr(0, end);
  }
  return "(no text)";
}

// "1  PENNET.001  Alice Example"; a key without a file of its own names the one it falls back to.
std::string indexRow(char key, const std::optional<SetUpFile>& own, const std::optional<SetUpFile>& fallback) {
  const std::optional<SetUpFile>& used = own ? own : fallback;
  const std::string file = own ? own->name : std::string(fallbackName);
  std::string row = std::string(1, key) + "  " + (own || key == signatureKeys.front() ? file : "falls back to " + file);
  if (!used) return row + ", which is missing";
  row += "  ";
  if (used->contents.error != 0 || used->contents.tooLarge) return row + "(cannot be read)";
  return row + firstTextOf(used->contents.bytes, indexWidth - row.size());
}

}  // namespace

std::string keyIndex(const std::string& directory, std::string_view lineEnd) {
  const std::optional<SetUpFile> fallback = findFile(directory, fallbackName);
  std::string index = std::string(indexTitle) + std::string(lineEnd);
  for (char key : signatureKeys) {
    index += indexRow(key, findFile(directory, std::string("PENNET.00") + key), fallback) + std::string(lineEnd);
  }
  return index;
}

IndexWrite writeKeyIndex(const std::string& directory, const std::string& file, std::string_view lineEnd) {
  const std::string path = console::host::isAbsoluteHostPath(file) ? file : console::host::joinHostPath(directory, file);
  const console::setup::FileBytes existing = console::setup::readFileBytes(path, largestFile);
  if (existing.error == 0 && !existing.bytes.starts_with(indexTitle)) {
    return {IndexWrite::userList, path + " is a list of your own: it is left as it is"};
  }
  if (existing.error != 0 && existing.error != console::error::fileNotFound) {
    return {IndexWrite::failed, path + " cannot be replaced (" + console::errorMessage(existing.error) + ")"};
  }
  // Written beside it and then put in its place, so that F3 never shows half an index.
  const std::string written = path + ".pennet-index";
  (void)console::host::removeHostFile(written);
  int failure = console::host::writeNewHostFile(written, keyIndex(directory, lineEnd));
  if (failure == 0) failure = console::host::renameHostFile(written, path);
  if (failure == 0) return {IndexWrite::written, ""};
  (void)console::host::removeHostFile(written);
  return {IndexWrite::failed, path + " cannot be written (" + console::errorMessage(failure) + ")"};
}

// A directory that cannot be listed holds only a PENNET.CFG spelled exactly so.
bool holdsConfiguration(const std::string& directory) {
  const console::HostPath found = lookUp(directory, "PENNET.CFG");
  return found.error == 0 && found.lastPartFound;
}

int check(const SetUp& setUp, std::ostream& out, std::ostream& err) {
  if (!console::host::isHostDirectory(setUp.directory)) {
    err << "pennet-check: cannot read the directory " << setUp.directory << '\n';
    return cannotRead;
  }
  const auto config = findFile(setUp.directory, "PENNET.CFG");
  if (!config || config->contents.error != 0 || config->contents.tooLarge) {
    err << "pennet-check: " << (config ? config->name + " " + unreadable(config->contents) + " in " : "no PENNET.CFG in ")
        << setUp.directory << '\n';
    return cannotRead;
  }
  const std::string& configName = config->name;

  Report report(out);
  std::array<Text, 5> lines;
  const TextFile configLines = splitLines(config->contents.bytes);
  for (std::size_t n = 0; n < lines.size() && n < configLines.lines.size(); ++n) lines[n] = withoutZeros(configLines.lines[n]);
  if (!switchedOff(lines[0])) checkSpellChecker(report, at(configName, 1), lines[0], setUp);
  checkStampLine(report, configName, lines, setUp);
  if (!switchedOff(lines[4])) checkClock(report, at(configName, 5), lines[4]);

  std::optional<console::Charset> replyCharset;
  if (setUp.replyCharset && !setUp.replyCharset->empty()) {
    replyCharset = console::charsetNamed(*setUp.replyCharset);
    if (!replyCharset) {
      report.fault("PENNET_REPLY_CHARSET", "\"" + *setUp.replyCharset +
                                               "\" is not cp437, latin1 or utf-8: signatures are copied byte for byte");
    }
  }
  if (replyCharset && *replyCharset != console::Charset::utf8) checkStampCharset(report, configName, lines, *setUp.replyCharset);
  checkSignatures(report, setUp.directory, replyCharset);
  return report.faults() ? somethingWrong : nothingWrong;
}

}  // namespace checker
