// A stand-in for a spell checker or an editor in the Windows tests: writes the words of its command
// line, as CommandLineToArgvW splits them, one a line to argv.txt in the current directory.
#include <windows.h>
#include <shellapi.h>

#include <fstream>

#include "console/windows/wide_text.h"

int main() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::ofstream out("argv.txt", std::ios::binary);
  for (int i = 1; i < count; ++i) out << console::windows::textOf(words[i]) << '\n';
  return 0;
}
