// The real pennet against what is not a reply (a directory, a FIFO, a socket, a disk) and locks
// on the reply held from outside by the same user and by another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>

#include "tests/e2e/finisher_e2e_support.h"

namespace pennet_e2e {
namespace {

using namespace std::chrono_literals;

const std::string original = "Hello Bob,\n";
const std::string signedReply = original + "-- \nAlice\n" + bareStamp + "\n";

class ReplyGuard : public ::testing::Test {
 protected:
  ReplyGuard() {
    dir.write("PENNET.CFG", ";\n;\n;\n;\n;\n");
    dir.write("PENNET.003", "-- \nAlice\n");
    dir.write("reply.txt", original);
  }

  testing_support::ProgramResult sign(const std::string& reply, std::chrono::milliseconds timeout = 5s) {
    return testing_support::runProgram({.argv = {PENNET_BINARY, reply},
                                        .workingDirectory = dir.path().string(),
                                        .environment = {{"XDG_STATE_HOME", dir.file("state").string()}},
                                        .input = "3",
                                        .timeout = timeout});
  }

  testing_support::TempDir dir;
};

// Refused before a byte is written: what the reply names is left as it was.
void expectRefused(const testing_support::ProgramResult& run) {
  EXPECT_EQ(run.status, 255) << run.errors;
  EXPECT_NE(run.errors.find("Path/File access error in module PENNET"), std::string::npos) << run.errors;
}

TEST_F(ReplyGuard, ADirectoryFifoOrSocketAsTheReplyIsRefusedWithNothingWritten) {
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A socket's name takes at most 107 bytes, so it lies in a short folder of its own under /tmp
  // whatever TMPDIR is.
  char socketFolder[] = "/tmp/pennet-socket-XXXXXX";
  ASSERT_NE(mkdtemp(socketFolder), nullptr);
  const std::string socketPath = std::string(socketFolder) + "/socket";
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  // A reader on the FIFO would see any byte written to it.
  const int fifoReader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifoReader, 0);
  for (const std::string& name : {std::string("folder"), std::string("fifo"), socketPath}) {
    SCOPED_TRACE(name);
    expectRefused(sign(name));
  }
  char byte = 0;
  EXPECT_LE(read(fifoReader, &byte, 1), 0) << "a byte reached the FIFO";
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
  EXPECT_TRUE(std::filesystem::is_socket(socketPath));
  close(fifoReader);
  close(socketFd);
  std::filesystem::remove_all(socketFolder);
}

// A disk named as the reply (a slip of tab completion) is never written to. The disk here is a
// loop device over a file of the test's own, so nothing else is at stake.
TEST_F(ReplyGuard, ABlockDeviceAsTheReplyIsRefusedWithNothingWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "making a loop device needs root";
  const std::string disk(1 << 16, 'D');
  dir.write("disk.img", disk);
  const auto attached = testing_support::runProgram({.argv = {"losetup", "--find", "--show", dir.file("disk.img").string()}});
  std::string device = attached.output.substr(0, attached.output.find('\n'));
  if (attached.status != 0 || device.empty()) GTEST_SKIP() << "no loop device to be had: " << attached.errors;
  const auto run = sign(device);
  testing_support::runProgram({.argv = {"losetup", "--detach", device}});
  expectRefused(run);
  EXPECT_TRUE(dir.read("disk.img") == disk) << "the disk was written to";
}

// A signature that is the reply under another name (a symbolic or a hard link) is the reply open
// twice, refused as the same name is: the reply is never appended to itself, however long it is.
TEST_F(ReplyGuard, ASignatureThatIsTheReplyUnderAnotherNameIsRefusedWithNothingWritten) {
  std::string longReply;
  while (longReply.size() < 3'000'000) longReply += "a line of a long reply\n";
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& reply, const std::filesystem::path& signature)> link;
  } links[] = {
      {"symbolic link", [](const auto& reply, const auto& signature) { std::filesystem::create_symlink(reply, signature); }},
      {"hard link", [](const auto& reply, const auto& signature) { std::filesystem::create_hard_link(reply, signature); }},
  };
  for (const auto& link : links) {
    for (const std::string& reply : {original, longReply}) {
      SCOPED_TRACE(std::string(link.name) + ", " + std::to_string(reply.size()) + " bytes");
      dir.write("reply.txt", reply);
      std::filesystem::remove(dir.file("PENNET.003"));
      link.link(dir.file("reply.txt"), dir.file("PENNET.003"));
      const auto run = sign("reply.txt");
      EXPECT_EQ(run.status, 255) << run.errors;
      EXPECT_NE(run.errors.find("File already open in module PENNET"), std::string::npos) << run.errors;
      EXPECT_TRUE(dir.read("reply.txt") == reply) << "the reply was changed";
    }
  }
}

// Without a person to end the wait, a lock that another program holds is given up on after ten
// seconds, with a line that says so.
TEST_F(ReplyGuard, ALockHeldFromOutsideEndsAScriptedRunAfterItsTime) {
  const int held = holdReplyLock(dir.file("reply.txt"));
  ASSERT_GE(held, 0);
  const auto started = std::chrono::steady_clock::now();
  const auto run = sign("reply.txt", 30s);
  const auto waited = std::chrono::steady_clock::now() - started;
  close(held);
  EXPECT_EQ(run.status, 255) << run.errors;
  EXPECT_NE(run.errors.find("Permission denied in module PENNET"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(dir.file("reply.txt").string() +
                            " is locked by another program that is appending to it; it was left as it is."),
            std::string::npos)
      << run.errors;
  EXPECT_GE(waited, 10s);
  EXPECT_EQ(dir.read("reply.txt"), original);
}

// Runs `hold` as the user nobody in a child that stays until it is ended; the child writes one
// byte to the pipe once `hold` has run, 'y' when it holds what it tried for.
pid_t asNobody(const std::function<bool()>& hold, int report) {
  const pid_t pid = fork();
  if (pid == 0) {
    const bool held = setgid(65534) == 0 && setuid(65534) == 0 && hold();
    const char answer = held ? 'y' : 'n';
    (void)!write(report, &answer, 1);
    pause();
    _exit(0);
  }
  return pid;
}

// Another user who may read the reply can take no lock that holds up the signing: the lock that
// signers take needs the right to write it.
TEST_F(ReplyGuard, AnotherUserWhoCanOnlyReadTheReplyCannotHoldItsSigning) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.file("reply.txt").c_str(), 0644), 0);
  const std::string reply = dir.file("reply.txt").string();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t other = asNobody(
      [&] {
        const int fd = open(reply.c_str(), O_RDONLY);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        // Every lock a reader can take: an flock, and a write lock, which it is refused.
        return fd >= 0 && flock(fd, LOCK_EX) == 0 && fcntl(fd, F_OFD_SETLK, &whole) != 0 && errno == EBADF;
      },
      report[1]);
  char answer = 0;
  ASSERT_EQ(read(report[0], &answer, 1), 1);
  const auto run = sign("reply.txt");
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  close(report[0]);
  close(report[1]);
  EXPECT_EQ(answer, 'y') << "the other user's reader could not take its flock, or could take a write lock";
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(dir.read("reply.txt"), signedReply);
}

}  // namespace
}  // namespace pennet_e2e
