/*
 * Makes a uniquely named directory in the constructor and deletes the whole tree in the
 * destructor, trying again with permissions restored if the first removal fails. The constructor
 * either sets path_ or throws, and the other methods resolve their names below it. Writing and
 * reading go through the two free functions, which throw on failure, while a failed lookup in
 * exists or namesIn gives false or an empty list.
 */
#include "harness/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testing_support {
namespace fs = std::filesystem;
namespace {

// $TMPDIR, else /tmp (on Windows the system's temporary directory).
fs::path temporaryRoot() {
  std::error_code error;
  fs::path root = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : root;
}

// A test may leave a directory without write or search permission; give the owner full access
// again so the removal can reach everything. Symbolic links are never followed.
void restoreOwnerAccess(const fs::path& root) {
  std::error_code ignored;
  // The root comes first because constructing the iterator already opens it.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied,
                                                  ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the second test a link's target outside the tree
    // would have its mode changed. The iterator enters a subdirectory only on the next increment,
    // so one of mode 000 is opened up here in time.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
}

}  // namespace

TempDir::TempDir() : TempDir(temporaryRoot()) {}

TempDir::TempDir(const fs::path& root) {
  // mkdtemp replaces the six X's in place, so afterwards this string holds the real name.
  std::string pattern = (root / "pennet-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory from " + pattern + ": " +
                             std::strerror(errno));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  if (fs::remove_all(path_, error) == static_cast<std::uintmax_t>(-1) || error) {
    restoreOwnerAccess(path_);
    fs::remove_all(path_, error);
  }
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  const fs::path target = file(name);
  fs::create_directories(target.parent_path());
  writeFileBytes(target, bytes);
}

std::string TempDir::read(std::string_view name) const { return readFileBytes(file(name)); }

bool TempDir::exists(std::string_view name) const {
  std::error_code ignored;
  // The link itself is examined, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(file(name), ignored));
}

std::vector<std::string> TempDir::namesIn(std::string_view subdirectory) const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file(subdirectory), error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

void writeFileBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a full disk may show only now; the stream is therefore
  // tested afterwards.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
