/*
 * Answers questions about the process through the wide Windows API and runs child programs,
 * converting between UTF-16 and the program's texts at that border. A child's start goes through
 * runChild, which puts the added settings into the environment, then commandLineOf, which joins
 * the words, then runCommandLine, which starts the process and waits. The environment and the Ctrl
 * handlers belong to the whole process, so they are changed around the child's run and put back
 * afterwards.
 */
#include "console/windows/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <utility>
#include <vector>

#include "console/text.h"
#include "console/windows/wide_text.h"

namespace console::windows {
namespace {

// Ordinal comparison follows no locale, so a name matches alike whatever the user's language.
bool sameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// While a child runs, Ctrl-C and Ctrl-Break are its own: this program does not stop for them. (A
// handler, unlike ignoring them outright, is not inherited by the child.)
BOOL WINAPI ignoreInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE; }

// A program's path as the first word of a command line: in double quotes, which a path cannot hold.
std::wstring quotedProgram(const std::string& path) { return L"\"" + wideOf(path) + L"\""; }

// Sets the settings in this program's environment, which a child inherits, until it goes out of
// scope and puts back what they replaced: the program does nothing else meanwhile.
class EnvironmentForChild {
 public:
  explicit EnvironmentForChild(const ChildEnvironment& added) {
    for (const auto& [name, value] : added) {
      const std::wstring wideName = wideOf(name);
      // Without a buffer the call returns the size with the closing null, or 0 for a name that is
      // not set. For the value "abc" that is 4; the second call returns 3, and the resize drops
      // the null.
      const DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
      std::optional<std::wstring> before;
      if (length > 0) {
        before.emplace(length, L'\0');
        before->resize(GetEnvironmentVariableW(wideName.c_str(), before->data(), length));
      }
      replaced_.emplace_back(wideName, before);
      SetEnvironmentVariableW(wideName.c_str(), wideOf(value).c_str());
    }
  }
  ~EnvironmentForChild() {
    // A null value removes the variable, so a name that was not set before is unset again rather
    // than left empty.
    for (const auto& [name, before] : replaced_) SetEnvironmentVariableW(name.c_str(), before ? before->c_str() : nullptr);
  }
  // A copy would put the old values back a second time, when its own scope ends.
  EnvironmentForChild(const EnvironmentForChild&) = delete;
  EnvironmentForChild& operator=(const EnvironmentForChild&) = delete;

 private:
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> replaced_;
};

}  // namespace

Text quotedForArgv(std::string_view text) {
  Text quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote, so they are held back until the next
    // character is known. One backslash and a quote become three backslashes and the quote; a
    // backslash before a letter stays single.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

std::wstring commandLineOf(const std::vector<std::string>& argv) {
  std::wstring commandLine = quotedProgram(argv.at(0));
  for (std::size_t i = 1; i < argv.size(); ++i) commandLine += L" " + wideOf(argv[i]);
  return commandLine;
}

std::optional<unsigned long> runCommandLine(std::wstring commandLine, const wchar_t* directory, unsigned long& failure) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  SetConsoleCtrlHandler(ignoreInterrupts, TRUE);
  // CreateProcessW may write into the command line, hence the string taken by value. With no
  // application name given, the program is the quoted first word.
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, directory, &startup, &child);
  // Read at once, before the handler call below can overwrite the thread's last error.
  failure = started ? 0 : GetLastError();
  DWORD exitCode = 0;
  if (started) {
    WaitForSingleObject(child.hProcess, INFINITE);
    if (!GetExitCodeProcess(child.hProcess, &exitCode)) exitCode = 0;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  SetConsoleCtrlHandler(ignoreInterrupts, FALSE);
  if (!started) return std::nullopt;
  return exitCode;
}

WindowsPlatform::WindowsPlatform() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  // On failure the argument list simply stays empty.
  if (words == nullptr) return;
  for (int i = 1; i < count; ++i) arguments_.push_back(textOf(words[i]));
  LocalFree(words);
}

std::vector<std::string> WindowsPlatform::arguments() { return arguments_; }

std::string WindowsPlatform::workingDirectory() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  // A result larger than the buffer is the size needed, null included; one that fits is the length
  // without it. The check after the retry covers a directory that grew longer in between.
  if (length > buffer.size()) {
    buffer.resize(length);
    length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (length == 0 || length > buffer.size()) return "C:\\";
  buffer.resize(length);
  return textOf(buffer);
}

std::optional<std::string> WindowsPlatform::environmentValue(std::string_view name) {
  const std::wstring wanted = wideOf(name);
  LPWCH block = GetEnvironmentStringsW();
  if (block == nullptr) return std::nullopt;
  std::optional<std::string> value;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    // The "=" must stand right behind the name's length: for "PATH", the entry "PATHEXT=.COM" has
    // an "E" there and is passed over.
    std::wstring_view text = entry;
    // Entries such as "=C:=C:\dir" name a drive's directory; they are no variables.
    if (text.size() > wanted.size() && text[wanted.size()] == L'=' && sameNameIgnoringCase(text.substr(0, wanted.size()), wanted)) {
      value = textOf(text.substr(wanted.size() + 1));
      break;
    }
  }
  FreeEnvironmentStringsW(block);
  return value;
}

LocalTime WindowsPlatform::localTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Hundredths of a second, cut and not rounded: 987 ms gives 98, so the value stays within 0 to
  // 99.
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

ChildOutcome WindowsPlatform::runChild(const std::vector<std::string>& argv, const ChildEnvironment& added) {
  if (argv.empty()) return ChildOutcome::cannotStart;
  // Needs a name: a temporary would restore the environment before the child starts.
  const EnvironmentForChild environment(added);
  unsigned long failure = 0;
  const std::optional<unsigned long> exitCode = runCommandLine(commandLineOf(argv), nullptr, failure);
  if (exitCode) return *exitCode == 0 ? ChildOutcome::succeeded : ChildOutcome::failed;
  return failure == ERROR_NOT_ENOUGH_MEMORY || failure == ERROR_OUTOFMEMORY ? ChildOutcome::outOfMemory : ChildOutcome::cannotStart;
}

}  // namespace console::windows
