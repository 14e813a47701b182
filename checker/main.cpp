// pennet-check [--help | --version]: checks the PENNET set-up in PENNET_HOME; without it, in the
// current directory when that is PENNET's directory, else in the user's PENNET directory.
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "checker/checker.h"
#include "console/host.h"
#include "console/program.h"
#include "console/run_time_error.h"
#include "console/setup.h"
#include "console/system.h"

namespace {

// Turns the command line and environment into one run of the checker and hands its result back as
// the exit status. Help and version requests are answered first, then the argument count is
// tested, and only then is the platform opened and the set-up's directory chosen. From there the
// run either lists the signature keys, to standard output or a file, or fills in the remaining
// settings and checks the set-up.
std::string usage() {
  return "Usage: pennet-check [--index [FILE] | --help | --version]\n"
         "Checks the PENNET set-up (PENNET.CFG and the signature files PENNET.001 to PENNET.00Z) in\n"
         "PENNET_HOME; without it, in the current directory when that holds PENNET.CFG, else in your\n"
         "PENNET directory (" + std::string(console::host::userDirectoryPlaces()) + ").\n"
         "It reports file by file and line by line what will bite in a mail reader, and changes nothing.\n"
         "Exit status: 0 nothing wrong (notes may be shown), 1 something wrong, 2 the set-up cannot be read.\n"
         "--index prints one row a key, 1 to 9 then A to Z: its signature file and the start of its text;\n"
         "--index FILE writes that as a list file (pennet3.lst: F3 shows it; in the set-up's directory\n"
         "unless FILE has one), replacing only an index it wrote before.\n"
         "See pennet-check(1).";
}

// PENNET_HOME when it is set; else the current directory when PENNET runs there, else the user's
// PENNET directory when there is one.
std::string setUpDirectory(console::Platform& platform) {
  // Read before PENNET_HOME is looked at, because each branch below can fall back to it.
  const std::string current = platform.workingDirectory();
  // An empty PENNET_HOME counts as unset.
  if (std::optional<std::string> named = platform.environmentValue("PENNET_HOME"); named && !named->empty()) {
    return console::setup::pennetDirectoryPlace(platform).value_or(current);
  }
  if (checker::holdsConfiguration(current)) return current;
  return console::setup::pennetDirectory(platform).value_or(current);
}

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = console::answerHelpOrVersion(argc, argv, usage(), "pennet-check")) return *answered;
  const bool index = argc >= 2 && std::string_view(argv[1]) == "--index";
  // Passes no arguments, or --index with at most one file name: "--index a.lst" gives argc 3,
  // while "--index a b" gives 4 and is refused with status 2.
  if (argc != 1 && !(index && argc <= 3)) {
    std::cerr << usage() << '\n';
    return checker::cannotRead;
  }

  const std::unique_ptr<console::Platform> platform = console::host::openProcessPlatform(argc, argv);
  checker::SetUp setUp;
  try {
    setUp.directory = setUpDirectory(*platform);
  } catch (const console::RunTimeError&) {
    std::cerr << "pennet-check: the current directory cannot be read (was it removed?)\n";
    return checker::cannotRead;
  }
  // The index needs only the directory, so this branch returns before charset, PATH and time are
  // filled in.
  if (index) {
    const std::string lineEnd = console::host::defaultLineEnd();
    if (argc == 2) {
      std::cout << checker::keyIndex(setUp.directory, lineEnd);
      return checker::nothingWrong;
    }
    const checker::IndexWrite written = checker::writeKeyIndex(setUp.directory, argv[2], lineEnd);
    // A list of the user's own and a failed write both end with status 2; the message tells them
    // apart.
    if (written.outcome == checker::IndexWrite::written) return checker::nothingWrong;
    std::cerr << "pennet-check: " << written.message << '\n';
    return checker::cannotRead;
  }
  // Unset and empty both leave signatures checked without conversion.
  setUp.replyCharset = platform->environmentValue("PENNET_REPLY_CHARSET");
  setUp.path = platform->environmentValue("PATH").value_or("");
  // The stamp line is shown as it would be written now.
  const console::LocalTime now = platform->localTime();
  // Replaces the placeholder defaults, since date and time are parts of the stamp line whose
  // length is checked.
  setUp.date = console::dateTextOf(now);
  setUp.timeOfDay = console::timeOfDayTextOf(now);
  return checker::check(setUp, std::cout, std::cerr);
}
