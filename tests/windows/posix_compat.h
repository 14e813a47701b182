// The two POSIX calls that the shared test helpers and tests use, for the Windows test build (the
// build force-includes this header). Windows has no root user to skip for, and no mkdtemp.
#pragma once

#ifdef __cplusplus
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

inline int geteuid() { return 1; }

// Replaces the trailing XXXXXX of the pattern and creates that directory; nullptr when it cannot.
inline char* mkdtemp(char* pattern) {
  std::string text = pattern;
  if (text.size() < 6 || text.compare(text.size() - 6, 6, "XXXXXX") != 0) return nullptr;
  static std::mt19937 random{std::random_device{}()};
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = text.size() - 6; i < text.size(); ++i) text[i] = letters[random() % (sizeof letters - 1)];
    std::error_code error;
    if (std::filesystem::create_directory(text, error)) {
      text.copy(pattern, text.size());
      return pattern;
    }
  }
  return nullptr;
}
#endif
