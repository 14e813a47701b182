// The system services' host side on Windows: the probe is the system's find-first, words are
// quoted for cmd.exe, built commands run through the system's cmd.exe /C, and the user's
// interpreter is COMSPEC, else the system's cmd.exe.
#include <windows.h>

#include "console/dos_path.h"
#include "console/host.h"
#include "console/windows/platform.h"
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

}  // namespace

bool anyFileMatches(const Text& fullDosPath, int attributeMask, const std::string& /*workingDirectory*/, int& failure) {
  failure = 0;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(windows::widePathOf(fullDosPath).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    found = admitted(entry.dwFileAttributes, attributeMask);
  } while (!found && FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

// cmd.exe reads a command line before the program does: it expands %NAME% and acts on & | < > ( )
// ^ ! and the quotes. With a caret before every one of these characters, quotes included, cmd.exe
// never takes any of them as its own, whatever it counts as quoted, hands the program the word
// without the carets, and finds no %NAME% to expand (each name would end in a caret).
Text quoteForSystemShell(std::string_view hostText) {
  Text escaped;
  for (char c : windows::quotedForArgv(hostText)) {
    if (Text("()%!^\"<>&|").find(c) != Text::npos) escaped += '^';
    escaped += c;
  }
  return escaped;
}

// /S: cmd.exe takes off exactly the outer quotes and runs what stands between them unchanged. The
// caret quoting is cmd.exe's, so a COMSPEC that names another interpreter does not run it.
std::vector<std::string> shellCommand(const Text& command) {
  return {systemCommandInterpreter(), "/S", "/C", "\"" + command + "\""};
}

// cmd.exe reads a command line of at most 8,191 characters.
std::optional<std::size_t> longestShellCommand() { return 8191; }

// A relative COMSPEC is Windows' own to resolve.
std::vector<std::string> userInterpreter(Platform& platform) {
  std::optional<std::string> comspec = platform.environmentValue("COMSPEC");
  return {comspec && !comspec->empty() ? *comspec : systemCommandInterpreter()};
}

// The host's texts reach the logic already as code page 437 (UTF-16 turned into its codes).
Text screenCellsOf(std::string_view hostText) { return Text(hostText); }

}  // namespace console::host
