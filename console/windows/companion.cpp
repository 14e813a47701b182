// What the companions beside the DOS programs need of the Windows host: their own path, their
// children, their words to the user and a question on the console.
#include <windows.h>

#include <algorithm>

#include "console/host.h"
#include "console/windows/host_io.h"
#include "console/windows/platform.h"
#include "console/windows/wide_text.h"

namespace console::host {
namespace {

// A folder of PATH as Windows compares it: without quotes and trailing backslashes, case aside.
std::wstring comparableFolder(std::string folder) {
  folder.erase(std::remove(folder.begin(), folder.end(), '"'), folder.end());
  while (folder.size() > 3 && (folder.ends_with('\\') || folder.ends_with('/'))) folder.pop_back();
  std::wstring wide = windows::wideOf(folder);
  CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return wide;
}

}  // namespace

// Windows knows the program's own file whatever started it.
std::string ownProgramPath(const char* /*argv0*/) {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return windows::textOf(path);
}

std::string programFileName(std::string_view program) { return std::string(program) + ".exe"; }

std::string_view defaultEditor() { return "notepad"; }

bool onSearchPath(const std::string& directory, const std::string& searchPath) {
  const std::wstring wanted = comparableFolder(directory);
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    const std::size_t end = std::min(searchPath.find(';', start), searchPath.size());
    if (comparableFolder(searchPath.substr(start, end - start)) == wanted) return true;
    start = end + 1;
  }
  return false;
}

std::string searchPathAdvice(const std::string& directory) {
  return "Add " + directory + " to your PATH (Settings, \"Edit environment variables for your account\").\n";
}

// Each argument is one word as the program reads its command line back.
std::optional<int> runAndWait(const std::vector<std::string>& argv, const std::string& directory) {
  if (argv.empty()) return std::nullopt;
  std::vector<std::string> words{argv[0]};
  for (std::size_t i = 1; i < argv.size(); ++i) words.push_back(windows::quotedForArgv(argv[i]));
  const std::wstring folder = windows::wideOf(directory);
  unsigned long failure = 0;
  const auto exitCode = windows::runCommandLine(windows::commandLineOf(words), directory.empty() ? nullptr : folder.c_str(), failure);
  if (!exitCode) return std::nullopt;
  return static_cast<int>(*exitCode);
}

// The setting is the user's own command for cmd.exe (a .cmd file, options); the arguments follow
// it with every character cmd.exe acts on escaped.
std::optional<int> runEditorAndWait(const std::string& editor, const std::vector<std::string>& arguments) {
  Text command = editor;
  for (const std::string& argument : arguments) command += " " + quoteForSystemShell(argument);
  unsigned long failure = 0;
  const auto exitCode = windows::runCommandLine(windows::commandLineOf(shellCommand(command)), nullptr, failure);
  if (!exitCode) return std::nullopt;
  return static_cast<int>(*exitCode);
}

// The console's own characters on a console, else UTF-8.
void print(Stream stream, std::string_view text) {
  HANDLE handle = GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  const std::wstring wide = windows::wideOf(text);
  if (windows::isConsoleHandle(handle)) {
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr, nullptr);
  windows::writeBytes(handle, bytes);
}

// The console itself, whatever standard input and output are (the mail reader's pipes).
std::optional<std::string> askOnTerminal(std::string_view question) {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  std::optional<std::string> answer;
  DWORD mode = 0;
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) {
    const std::wstring wide = windows::wideOf(question);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    SetConsoleMode(in, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    wchar_t line[256];
    DWORD read = 0;
    if (ReadConsoleW(in, line, 256, &read, nullptr)) {
      std::wstring_view text(line, read);
      while (text.ends_with(L'\n') || text.ends_with(L'\r')) text.remove_suffix(1);
      answer = windows::textOf(text);
    }
    SetConsoleMode(in, mode);
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return answer;
}

// Windows ends a program from outside without a signal to hold back.
void deferEndSignals(bool /*deferred*/) {}

}  // namespace console::host
