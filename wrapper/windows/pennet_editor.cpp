// pennet-editor on Windows: the editor a mail reader starts for a reply. It runs the user's own
// editor on the reply, then PENNET in the user's PENNET directory to sign and stamp it. A reply
// the user abandoned (the editor failed, or the reply is absent or unchanged) is left as it is, so
// the mail reader's own "cancel" checks keep working. pennet-editor.cmd starts it.
//
//   pennet-editor [EDITOR-OPTIONS...] REPLY   edit the reply, then sign it
//   pennet-editor --setup                     make your PENNET directory from the examples
//   pennet-editor --help | --version
//
// Paths stay in UTF-16 from end to end, and PENNET is started without cmd.exe, so no character of
// the reply's path (blanks, & ^ % !) can change what runs.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/windows/wide_text.h"
#include "wrapper/windows/editor_wrapper.h"

namespace {

namespace fs = std::filesystem;
using namespace editor_wrapper;

constexpr const wchar_t* program = L"pennet-editor";

// Text for standard output or error: the console's own characters on a console, else UTF-8.
void print(DWORD stream, const std::wstring& text) {
  HANDLE handle = GetStdHandle(stream);
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void warn(const std::wstring& message) { print(STD_ERROR_HANDLE, std::wstring(program) + L": " + message + L"\n"); }

[[noreturn]] void fail(const std::wstring& message) {
  warn(message);
  std::exit(1);
}

std::optional<std::wstring> environmentValue(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  if (value.empty()) return std::nullopt;
  return value;
}

fs::path ownDirectory() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return fs::path(path).parent_path();
}

// The user's PENNET directory: %PENNET_HOME%, else %APPDATA%\pennet.
std::optional<fs::path> pennetHome() {
  if (auto named = environmentValue(L"PENNET_HOME")) return fs::path(*named);
  if (auto appData = environmentValue(L"APPDATA")) return fs::path(*appData) / L"pennet";
  return std::nullopt;
}

// PENNET from the same installation, else from the PATH; %PENNET% names another.
std::wstring pennetProgram() {
  const fs::path beside = ownDirectory() / L"pennet.exe";
  const std::wstring named = environmentValue(L"PENNET").value_or(fs::exists(beside) ? beside.wstring() : L"pennet.exe");
  wchar_t found[MAX_PATH + 1];
  DWORD length = SearchPathW(nullptr, named.c_str(), L".exe", MAX_PATH + 1, found, nullptr);
  if (length == 0 || length > MAX_PATH) {
    fail(L"cannot start '" + named + L"': keep pennet.exe beside pennet-editor, add its folder to PATH or set PENNET to its path");
  }
  return std::wstring(found, length);
}

void usage(DWORD stream, const std::optional<fs::path>& home) {
  print(stream, L"usage: pennet-editor [EDITOR-OPTIONS...] REPLY\n"
         L"       pennet-editor --setup | --help | --version\n\n"
         L"Runs %VISUAL% (else %EDITOR%, else notepad) on REPLY, then PENNET in your PENNET\n"
         L"folder to sign and stamp it. A reply left absent or unchanged, or an editor\n"
         L"that fails, leaves the reply unsigned.\n\n"
         L"  --setup    creates your PENNET folder from the examples beside pennet.exe\n"
         L"             (never overwriting a file) and says how to use it\n"
         L"Your PENNET folder: "
      + (home ? home->wstring() : L"none (set PENNET_HOME)") + L"\nSee the README beside pennet.exe.\n");
}

// One word as programs read their command line back (CommandLineToArgvW): in double quotes, a
// quote inside as \", the backslashes before a quote doubled.
std::wstring quotedWord(const std::wstring& word) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// A word for cmd.exe: a caret before each character it acts on, so it runs nothing of the word's
// own and hands it on unchanged.
std::wstring wordForCmd(const std::wstring& word) {
  std::wstring escaped;
  for (wchar_t c : quotedWord(word)) {
    if (std::wstring_view(L"()%!^\"<>&|").find(c) != std::wstring_view::npos) escaped += L'^';
    escaped += c;
  }
  return escaped;
}

std::wstring systemCmd() {
  wchar_t directory[MAX_PATH + 1];
  UINT length = GetSystemDirectoryW(directory, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return L"cmd.exe";
  return std::wstring(directory, length) + L"\\cmd.exe";
}

// Ctrl-C and Ctrl-Break belong to the child while it runs; the wrapper goes on when it ends.
BOOL WINAPI ignoreInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE; }

// Runs the command line in the directory (none: the current one) and waits; its exit code, or
// nothing when it cannot start.
std::optional<DWORD> runAndWait(std::wstring commandLine, const wchar_t* directory = nullptr) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, directory, &startup, &child)) {
    return std::nullopt;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return code;
}

// The editor setting is the user's own command and may carry options ("notepad++ -multiInst"), so
// it runs through cmd.exe; the wrapper's own arguments follow it, each one word.
DWORD runEditor(const std::vector<std::wstring>& arguments) {
  std::wstring editor = environmentValue(L"VISUAL").value_or(environmentValue(L"EDITOR").value_or(L"notepad"));
  std::wstring command = editor;
  for (const std::wstring& argument : arguments) command += L" " + wordForCmd(argument);
  // /S: cmd.exe takes off exactly the outer quotes and runs what stands between them.
  auto code = runAndWait(quotedWord(systemCmd()) + L" /S /C \"" + command + L"\"");
  if (!code) fail(L"cannot start cmd.exe to run the editor");
  return *code;
}

std::optional<std::string> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool isFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

// Set-up: the example files beside pennet.exe copied into the user's folder, none overwritten
// (the file system matches names without regard to case, as PENNET does).
void addFile(const fs::path& home, const std::wstring& name, const std::string& bytes) {
  const fs::path target = home / name;
  if (fs::exists(target)) {
    print(STD_OUTPUT_HANDLE, L"  kept     " + target.wstring() + L"\n");
    return;
  }
  std::ofstream out(target, std::ios::binary);
  if (!(out << bytes) || !out.flush()) fail(L"cannot write " + target.wstring());
  print(STD_OUTPUT_HANDLE, L"  created  " + target.wstring() + L"\n");
}

int setup(const fs::path& home) {
  const fs::path examples = ownDirectory() / L"examples";
  if (!fs::is_directory(examples)) fail(L"cannot find the example files (looked in " + examples.wstring() + L")");
  std::error_code error;
  fs::create_directories(home, error);
  if (!fs::is_directory(home)) fail(L"cannot create " + home.wstring());
  print(STD_OUTPUT_HANDLE, L"Your PENNET folder is " + home.wstring() + L":\n");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(examples)) {
    if (entry.is_regular_file() && entry.path().filename() != L"reply.txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    auto bytes = readBytes(file);
    if (!bytes) fail(L"cannot read " + file.wstring());
    addFile(home, file.filename().wstring(), *bytes);
  }
  // bat.loc names this wrapper, for mail readers that start penrun.exe as their editor. penrun.exe
  // hands its first line to cmd.exe: a path in plain quotes, and only one that holds a character
  // cmd.exe acts on in quotes (such as %) with carets.
  const std::wstring wrapper = (ownDirectory() / L"pennet-editor.exe").wstring();
  const console::Text path = console::windows::textOf(wrapper);
  const bool plain = path.find_first_of("%!^") == console::Text::npos;
  addFile(home, L"bat.loc", (plain ? "\"" + path + "\"" : console::host::quoteForSystemShell(path)) + "\r\n");
  print(STD_OUTPUT_HANDLE, L"\nAdd " + ownDirectory().wstring() +
                               L" to your PATH (Settings, \"Edit environment variables for your account\"),\n"
                L"then name pennet-editor as your mail reader's editor and keep your own editor\n"
                L"in VISUAL or EDITOR (notepad when neither is set). A mail reader that can start\n"
                L"only a program, not a script, can start penrun.exe (bat.loc is ready).\n"
                L"Edit PENNET.CFG and the signature files PENNET.001 to PENNET.00Z to taste.\n");
  return 0;
}

// PENNET_RANDOM=K:FILE fills slot K with one entry of FILE, picked at random: one entry a line,
// or, when a line holds only "%", the entries between such lines, as fortune files have them.
struct RandomSlot {
  wchar_t key = 0;
  fs::path file;
};

std::optional<RandomSlot> randomSlot() {
  auto setting = environmentValue(L"PENNET_RANDOM");
  if (!setting) return std::nullopt;
  const wchar_t key = static_cast<wchar_t>(std::towupper((*setting)[0]));
  const bool keyOk = (key >= L'1' && key <= L'9') || (key >= L'A' && key <= L'Z');
  if (!keyOk || setting->size() < 2 || (*setting)[1] != L':') {
    fail(L"PENNET_RANDOM must be KEY:FILE with KEY one of 1-9, A-Z (it is '" + *setting + L"')");
  }
  RandomSlot slot{key, fs::path(setting->substr(2))};
  if (!readBytes(slot.file)) fail(L"PENNET_RANDOM: cannot read the tagline file '" + slot.file.wstring() + L"'");
  return slot;
}

// On failure the slot keeps what it held and the signing goes on.
void fillRandomSlot(const fs::path& home, const RandomSlot& slot) {
  const std::wstring name = std::wstring(L"PENNET.00") + slot.key;
  auto bytes = readBytes(slot.file);
  const std::vector<std::string> entries = bytes ? taglineEntries(*bytes) : std::vector<std::string>{};
  if (!entries.empty()) {
    std::random_device random;
    const std::string& picked = entries[std::uniform_int_distribution<std::size_t>(0, entries.size() - 1)(random)];
    const fs::path next = home / (L"." + name + L".new");
    std::ofstream(next, std::ios::binary) << picked;
    if (readBytes(next) == picked && MoveFileExW(next.c_str(), (home / name).c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    DeleteFileW(next.c_str());
  }
  warn(L"no random tagline from '" + slot.file.wstring() + L"'; key " + slot.key + L" keeps " + name);
}

// Asks on the console whether to sign once more; no console, or anything but y, is no.
bool signAgain() {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  bool yes = false;
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) {
    const std::wstring question = L"pennet-editor: this reply already ends with a stamp line. Sign it again? [y/N] ";
    DWORD written = 0;
    WriteConsoleW(out, question.data(), static_cast<DWORD>(question.size()), &written, nullptr);
    SetConsoleMode(in, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    wchar_t answer[64];
    DWORD read = 0;
    yes = ReadConsoleW(in, answer, 64, &read, nullptr) && read > 0 && (answer[0] == L'y' || answer[0] == L'Y');
    SetConsoleMode(in, mode);
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return yes;
}

int editAndSign(const std::vector<std::wstring>& arguments, const fs::path& home) {
  const std::int64_t started = secondsNow();
  const fs::path reply = fs::absolute(fs::path(arguments.back()));
  const std::optional<RandomSlot> slot = randomSlot();
  // Everything that could stop the signing is checked before the user writes a word.
  if (!fs::is_directory(home)) {
    fail(L"no PENNET folder at " + home.wstring() + L"; run 'pennet-editor --setup' first (or set PENNET_HOME)");
  }
  const std::wstring pennet = pennetProgram();
  const std::optional<std::string> before = isFile(reply) ? readBytes(reply) : std::nullopt;
  if (isFile(reply) && !before) fail(L"cannot read " + reply.wstring());

  SetConsoleCtrlHandler(ignoreInterrupts, TRUE);
  if (const DWORD status = runEditor(arguments); status != 0) return static_cast<int>(status);
  const std::optional<std::string> after = isFile(reply) ? readBytes(reply) : std::nullopt;
  const bool unchanged = !after || after == before;
  if (unchanged && !environmentValue(L"PENNET_SIGN_UNCHANGED")) return 0;
  if (after && endsWithStampLine(*after) && !signAgain()) {
    if (!unchanged) settleTimeStamp(reply, started);
    return 0;
  }

  // From here on the reply holds the user's words: whatever PENNET does, the wrapper ends with
  // success, so that no mail reader takes a failure for "cancel" and drops the reply.
  if (slot) fillRandomSlot(home, *slot);
  const auto status = runAndWait(quotedWord(pennet) + L" " + quotedWord(reply.wstring()), home.c_str());
  if (!status) {
    warn(L"cannot start " + pennet + L" in " + home.wstring() + L"; the reply is kept unsigned");
  } else if (*status != 0) {
    warn(pennet + L" ended with status " + std::to_wstring(*status) + L"; the reply is kept as it stands");
  }
  if (!unchanged) settleTimeStamp(reply, started);
  return 0;
}

std::vector<std::wstring> commandLineArguments() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 1; words != nullptr && i < count; ++i) arguments.emplace_back(words[i]);
  LocalFree(words);
  return arguments;
}

}  // namespace

int main() {
  const std::vector<std::wstring> arguments = commandLineArguments();
  const std::optional<fs::path> home = pennetHome();
  if (arguments.empty()) {
    usage(STD_ERROR_HANDLE, home);
    return 2;
  }
  if (arguments.size() == 1 && arguments[0] == L"--help") {
    usage(STD_OUTPUT_HANDLE, home);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == L"--version") {
    print(STD_OUTPUT_HANDLE, std::wstring(program) + L" " + PENNET_VERSION + L"\n");
    return 0;
  }
  if (!home) fail(L"neither PENNET_HOME nor APPDATA is set: set PENNET_HOME to your PENNET folder");
  if (arguments.size() == 1 && arguments[0] == L"--setup") return setup(*home);
  return editAndSign(arguments, *home);
}
