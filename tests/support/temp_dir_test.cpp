/*
 * Checks TempDir on the real file system: files come back byte for byte, missing parent
 * directories are made on writing, and the directory goes away with its object.
 */
#include "harness/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, FilesHoldTheirBytesExactly) {
  TempDir directory;
  // The length keeps the NUL and what follows it: 13 bytes in all.
  const std::string bytes("line\r\n\0\x1a\xff end", 13);
  directory.write("sub/dir/FILE.TXT", bytes);
  EXPECT_EQ(directory.read("sub/dir/FILE.TXT"), bytes);
  EXPECT_EQ(fs::file_size(directory.file("sub/dir/FILE.TXT")), bytes.size());
  directory.write("sub/dir/FILE.TXT", "");
  EXPECT_EQ(directory.read("sub/dir/FILE.TXT"), "");
  EXPECT_TRUE(directory.exists("sub/dir"));
  EXPECT_FALSE(directory.exists("missing"));
  EXPECT_THROW(directory.read("missing"), std::runtime_error);
}

TEST(TempDir, EachIsNewAndEmptyAndGoesAwayWithAllItHolds) {
  fs::path kept;
  {
    TempDir first;
    TempDir second;
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(fs::is_empty(first.path()));
    first.write("locked/inner/file", "x");
    fs::create_symlink("/", first.file("link-to-root"));
    // The inner directory is locked first, since it cannot be reached once the outer one loses its
    // search permission.
    chmod(first.file("locked/inner").c_str(), 0);
    chmod(first.file("locked").c_str(), S_IRUSR);
    kept = first.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace testing_support
