// Bytes written to a descriptor that takes them a piece at a time: a pipe whose reader is slower
// than the writer.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "console/posix/terminal_mode.h"

namespace {

std::string readAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

// Both parts arrive whole and in order, however the pipe splits them; the second may be empty,
// and so may the first.
TEST(WriteAll, BothPartsArriveWholeAndInOrder) {
  struct Parts {
    const char* name;
    std::string bytes, more;
  };
  const Parts cases[] = {
      {"a large first part", std::string(200'000, 'a') + "b", "\x1b[0m\x1b[?25h"},
      {"a large second part", "last screen", std::string(150'000, 'c') + "d"},
      {"the first part alone", std::string(70'000, 'e'), ""},
      {"the second part alone", "", std::string(70'000, 'f')},
  };
  for (const Parts& parts : cases) {
    SCOPED_TRACE(parts.name);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    fcntl(ends[0], F_SETFL, 0);  // the reader waits; the writer meets a full pipe
    std::string received;
    std::thread reader([&] { received = readAll(ends[0]); });
    console::host::writeAll(ends[1], parts.bytes, parts.more);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_TRUE(received == parts.bytes + parts.more) << received.size() << " bytes received";
  }
}

}  // namespace
