// pennet-editor: the editor a mail reader starts for a reply. It runs the user's own editor on the
// reply, then PENNET in the user's PENNET directory to sign and stamp it. A reply the user
// abandoned (the editor failed, or the reply is absent or unchanged) is left as it is, so that the
// mail reader's own "cancel" checks keep working.
//
//   pennet-editor [EDITOR-OPTIONS...] REPLY   edit the reply, then sign it
//   pennet-editor --setup                     make the PENNET directory from the examples
//   pennet-editor --help | --version
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/platform.h"

namespace editor_wrapper {

// The children the wrapper starts and its words with the user.
class Host {
 public:
  virtual ~Host() = default;
  // Each answers the child's exit status, or none when it cannot start.
  virtual std::optional<int> runEditor(const std::string& editor, const std::vector<std::string>& arguments) = 0;
  virtual std::optional<int> runPennet(const std::string& pennet, const std::string& reply, const std::string& directory) = 0;
  virtual bool pennetFound(const std::string& pennet, const std::string& searchPath) = 0;
  // A line of answer from the user at the terminal; none without a terminal.
  virtual std::optional<std::string> ask(std::string_view question) = 0;
  virtual void say(console::host::Stream stream, std::string_view text) = 0;
};

// Where the wrapper was installed.
struct Installation {
  std::string program;           // the wrapper's own path
  std::string directory;         // the directory it lies in
  std::string installedExamples;  // the example set-up, seen from that directory
  std::string version;
};

// The whole program on the arguments of the platform; its exit status.
int run(Host& host, console::Platform& platform, const Installation& installation);

// The tagline files and replies that the wrapper reads whole.
inline constexpr std::int64_t largestTaglineFile = 8 << 20;

}  // namespace editor_wrapper
