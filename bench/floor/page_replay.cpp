// The least a pager does for a key, PENNET's PgDn floor in the benchmark: the bytes PENNET sent,
// replayed. It writes the file `start` of the folder it is given at once, then for each key it
// reads on its terminal the next of the files `1`, `2`, ... in one write, and ends at the key after
// the last.
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool writeAll(const std::string& bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
    if (count < 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  std::vector<std::string> pages;
  for (int page = 1; std::ifstream(folder + "/" + std::to_string(page)).good(); ++page) {
    pages.push_back(contents(folder + "/" + std::to_string(page)));
  }
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  if (!writeAll(contents(folder + "/start"))) return 1;
  char key[64];
  for (const std::string& page : pages) {
    if (read(STDIN_FILENO, key, sizeof key) <= 0 || !writeAll(page)) return 1;
  }
  return read(STDIN_FILENO, key, sizeof key) < 0 ? 1 : 0;
}
