// The system services' host side on Windows: the probe is the system's find-first, words are
// quoted for cmd.exe, and the interpreter is COMSPEC, else the system's cmd.exe, with /C.
#include <windows.h>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/windows/wide_text.h"

namespace console::host {
namespace {

constexpr int hiddenAttribute = 2;
constexpr int systemAttribute = 4;

bool admitted(DWORD attributes, int attributeMask) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !(attributeMask & hiddenAttribute)) return false;
  if ((attributes & FILE_ATTRIBUTE_SYSTEM) && !(attributeMask & systemAttribute)) return false;
  return true;
}

// The system's own cmd.exe, by its full path, so that no cmd.exe in the current directory or on
// the search path can stand in for it.
std::string systemCommandInterpreter() {
  wchar_t directory[MAX_PATH + 1];
  UINT length = GetSystemDirectoryW(directory, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return "cmd.exe";
  return windows::textOf(std::wstring_view(directory, length)) + "\\cmd.exe";
}

bool isCmd(const std::string& interpreter) {
  std::size_t nameAt = interpreter.find_last_of("\\/:");
  std::string name = toCapitals(interpreter.substr(nameAt == std::string::npos ? 0 : nameAt + 1));
  return name == "CMD.EXE" || name == "CMD";
}

}  // namespace

bool anyFileMatches(const Text& fullDosPath, int attributeMask) {
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(windows::wideOf(fullDosPath).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    found = admitted(entry.dwFileAttributes, attributeMask);
  } while (!found && FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

namespace {

// One word as CommandLineToArgvW reads it back: in double quotes, a quote inside as \", the
// backslashes before a quote doubled.
Text quotedForArgv(std::string_view text) {
  Text quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

}  // namespace

// cmd.exe reads a command line before the program does: it expands %NAME% and acts on & | < > ( )
// ^ ! and the quotes. With a caret before every one of these characters, quotes included, cmd.exe
// never takes any of them as its own, whatever it counts as quoted, hands the program the word
// without the carets, and finds no %NAME% to expand (each name would end in a caret).
Text quoteForInterpreter(std::string_view hostText) {
  Text escaped;
  for (char c : quotedForArgv(hostText)) {
    if (Text("()%!^\"<>&|").find(c) != Text::npos) escaped += '^';
    escaped += c;
  }
  return escaped;
}

// A relative COMSPEC is Windows' own to resolve, so the current directory is not needed here.
std::vector<std::string> interpreterCommand(Platform& platform, const Text& /*currentDirectory*/,
                                            const std::optional<Text>& command) {
  std::optional<std::string> comspec = platform.environmentValue("COMSPEC");
  std::string interpreter = comspec && !comspec->empty() ? *comspec : systemCommandInterpreter();
  std::vector<std::string> argv{interpreter};
  if (!command) return argv;
  if (isCmd(interpreter)) {
    // /S: cmd.exe takes off exactly the outer quotes and runs what stands between them unchanged.
    argv.insert(argv.end(), {"/S", "/C", "\"" + *command + "\""});
  } else {
    argv.insert(argv.end(), {"/C", *command});
  }
  return argv;
}

// The host's texts reach the logic already as code page 437 (UTF-16 turned into its codes).
Text screenCellsOf(std::string_view hostText) { return Text(hostText); }

}  // namespace console::host
