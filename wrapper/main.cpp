// pennet-editor on this host: the wrapper's flow with the real children, terminal and streams.
#include <memory>
#include <string>

#include "console/host.h"
#include "console/program.h"
#include "console/version.h"
#include "wrapper/editor_wrapper.h"

namespace {

// Keeps no state: it only passes the wrapper's requests on to the console library, so the flow
// itself never touches a process or terminal directly.
class ProcessHost : public editor_wrapper::Host {
 public:
  std::optional<int> runEditor(const std::string& editor, const std::vector<std::string>& arguments) override {
    return console::host::runEditorAndWait(editor, arguments);
  }
  std::optional<int> runPennet(const std::string& pennet, const std::string& reply, const std::string& directory) override {
    // Program and reply go as separate words, so a blank in the reply's path does not split it.
    // The directory is the child's, which is why the reply must be absolute.
    return console::host::runAndWait({pennet, reply}, directory);
  }
  bool pennetFound(const std::string& pennet, const std::string& searchPath) override {
    return console::host::programFound(pennet, "", searchPath);
  }
  std::optional<std::string> ask(std::string_view question) override { return console::host::askOnTerminal(question); }
  void say(console::host::Stream stream, std::string_view text) override { console::host::print(stream, text); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<console::Platform> platform = console::host::openProcessPlatform(argc, argv);
  editor_wrapper::Installation installation;
  // A program can be started with no arguments at all, not even its name, so argv[0] is read only
  // when it is there.
  installation.program = console::host::ownProgramPath(argc > 0 ? argv[0] : nullptr);
  // Cuts at the last separator of either kind: "/usr/bin/pennet-editor" gives "/usr/bin".
  installation.directory = installation.program.substr(0, installation.program.find_last_of("/\\"));
  installation.installedExamples = PENNET_INSTALLED_EXAMPLES;
  installation.version = console::projectVersion;
  ProcessHost host;
  return editor_wrapper::run(host, *platform, installation);
}
