// The system services' host side on Windows: the probe is the system's find-first, words are
// quoted for cmd.exe, and the interpreter is COMSPEC, else the system's cmd.exe, with /C.
#include <windows.h>

#include "console/dos_path.h"
#include "console/host_system.h"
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

// One word as CommandLineToArgvW reads it back, inside double quotes, which keep cmd.exe from
// acting on & | < > ( ) ^. The two characters that cmd.exe still acts on inside quotes are moved
// outside them: a percent sign as ^% (so that no %NAME% is expanded), a double quote as \^" (a
// literal quote for the program that cmd.exe does not take as the end of the quoted part).
Text quoteForInterpreter(std::string_view hostText) {
  Text quoted = "\"";
  std::size_t backslashes = 0;
  auto flushBackslashes = [&](std::size_t times) {
    quoted.append(backslashes * times, '\\');
    backslashes = 0;
  };
  for (char c : hostText) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      flushBackslashes(2);
      quoted += "\"\\^\"\"";
    } else if (c == '%') {
      flushBackslashes(2);
      quoted += "\"^%\"";
    } else {
      flushBackslashes(1);
      quoted += c;
    }
  }
  flushBackslashes(2);
  return quoted + "\"";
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

}  // namespace console::host
