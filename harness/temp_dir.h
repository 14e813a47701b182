// A temporary directory for one test: created empty under $TMPDIR (or /tmp), removed with all it
// holds when the fixture ends. Files are written and read as raw bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  // Under the given folder instead, for what needs a short path (a socket's name takes at most
  // 107 bytes, and TMPDIR may be long).
  explicit TempDir(const std::filesystem::path& root);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the directory; `name` may hold subdirectories.
  std::filesystem::path file(std::string_view name) const { return path_ / name; }

  // Writes the bytes exactly, creating missing subdirectories; replaces an existing file.
  void write(std::string_view name, std::string_view bytes) const;
  // The file's bytes; throws std::runtime_error when it cannot be read.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // The names in the subdirectory, in no set order; none when it is missing.
  std::vector<std::string> namesIn(std::string_view subdirectory) const;

 private:
  std::filesystem::path path_;
};

void writeFileBytes(const std::filesystem::path& path, std::string_view bytes);
std::string readFileBytes(const std::filesystem::path& path);

}  // namespace testing_support
