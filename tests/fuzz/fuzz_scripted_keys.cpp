// The finisher's whole key loop on any scripted input: the bytes decoded as a script's keys, the
// menu, the list viewer, F10 and the signature road in memory. Every run ends (normally or with a
// report) and leaves the reply as it was or signed whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/program.h"
#include "console/testing/memory_platform.h"
#include "console/testing/memory_terminal.h"
#include "finisher/finisher.h"
#include "tests/fuzz/fuzz_support.h"

using fuzz_support::check;

namespace {

const std::string original = "Hi Bob,\n";
const std::string signedReply = original + "-- \nAlice\n*Pennet 2.0 * \n";

const std::string& setUp() {
  static const std::string directory = [] {
    const std::string& dir = fuzz_support::scratchDirectory();
    fuzz_support::writeBytes(dir + "/PENNET.CFG", ";\n;\n;\n;\n;\n");
    fuzz_support::writeBytes(dir + "/PENNET.001", "-- \nAlice\n");
    fuzz_support::writeBytes(dir + "/pennet.lst", "first\n\tsecond\nthird\n");
    return dir;
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& directory = setUp();
  fuzz_support::writeBytes(directory + "/reply.txt", original);
  console::KeyDecoder decoder;
  std::vector<console::Text> keys = decoder.feed(std::string_view(reinterpret_cast<const char*>(data), size));
  for (console::Text& key : decoder.flushPending()) keys.push_back(std::move(key));
  console::MemoryTerminal terminal;
  terminal.setInteractive(false);
  terminal.type(keys);
  console::MemoryPlatform platform;
  platform.cwd = directory;
  platform.args = {"reply.txt"};
  const int code = console::runProgram("PENNET", terminal, platform, finisher::run);
  check(code == 0 || code == 255);
  check(terminal.finished());
  const std::string reply = fuzz_support::readBytes(directory + "/reply.txt");
  check(reply == original || reply == signedReply);
  return 0;
}
