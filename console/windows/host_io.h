// Small tools of the Windows host: the steady clock in milliseconds, waits up to a deadline,
// writing to a handle, and telling a console handle from a pipe or a file.
#pragma once

#include <windows.h>

#include <chrono>
#include <string_view>

namespace console::windows {

std::chrono::milliseconds steadyNow();
// What is left until the deadline, for a wait of the Windows API.
DWORD millisecondsUntil(std::chrono::milliseconds deadline);
// Writes all of the bytes unless the handle fails.
void writeBytes(HANDLE handle, std::string_view bytes);
bool isConsoleHandle(HANDLE handle);

}  // namespace console::windows
