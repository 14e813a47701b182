// What the fuzz targets on files share: a check that aborts, and a directory of their own that
// lives as long as the fuzzing run.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_support {

inline void check(bool condition) {
  if (!condition) std::abort();
}

// A fresh directory under $TMPDIR (or /tmp), made once per run and removed at its end.
inline const std::string& scratchDirectory() {
  static const std::string directory = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pennet-fuzz-XXXXXX";
    check(mkdtemp(pattern.data()) != nullptr);
    return pattern;
  }();
  static const bool removedAtExit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchDirectory(), ignored);
    });
    return true;
  }();
  (void)removedAtExit;
  return directory;
}

// The input cut at its zero bytes into at most `most` pieces, each of at most `longest` bytes
// (the rest of a piece dropped; the input's rest dropped after the last piece).
inline std::vector<std::string> piecesOf(const std::uint8_t* data, std::size_t size, std::size_t most,
                                         std::size_t longest) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (pieces.size() == most) break;
      pieces.emplace_back();
    } else if (pieces.back().size() < longest) {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  return pieces;
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  check(static_cast<bool>(out));
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz_support
