/*
 * Backs timed waits and raw output: a caller adds its wait to steadyNow to get a deadline, and
 * millisecondsUntil turns that back into what is left.
 */
#include "console/windows/host_io.h"

#include <algorithm>

namespace console::windows {

using std::chrono::milliseconds;

milliseconds steadyNow() {
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

DWORD millisecondsUntil(milliseconds deadline) {
  // A deadline already passed gives 0 instead of wrapping to a huge unsigned wait; the upper bound
  // keeps a far one below INFINITE.
  return static_cast<DWORD>(std::clamp<long long>((deadline - steadyNow()).count(), 0, 1'000'000));
}

void writeBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

bool isConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace console::windows
