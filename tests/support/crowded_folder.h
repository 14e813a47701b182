// Folders whose look-ups need a listing: many entries beside the files a test names, and a wait
// until the folder's last change lies far enough back for a listing of it to be kept.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "harness/temp_dir.h"

namespace testing_support {

// Empty files "entry0" to "entry<count - 1>" in the folder (a subfolder of the directory).
inline void addEntries(const TempDir& dir, const std::string& folder, int count) {
  for (int entry = 0; entry < count; ++entry) dir.write(folder + "/entry" + std::to_string(entry), "");
}

// Longer than a file system's coarse clock may take to stamp a change.
inline void waitUntilSettled() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

}  // namespace testing_support
