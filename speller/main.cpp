// pennet-spell CHECKER [ARGUMENT...] REPLY: the spell checker on the user's own words in REPLY.
#include <iostream>
#include <memory>

#include "console/host.h"
#include "console/program.h"
#include "speller/speller.h"

namespace {

constexpr const char* usage = R"(usage: pennet-spell CHECKER [ARGUMENT...] REPLY

Runs the spell checker CHECKER with its ARGUMENTs on a copy of the words you
wrote in REPLY, never on the signature and stamp line PENNET appended, and puts
the checked words back in front of them. Name it in front of your checker on
line 1 of PENNET.CFG:

  pennet-spell aspell --dont-backup --mode=email -c

The appended part starts at the offset PENNET gives in PENNET_SIGNED_FROM;
without it, at the last line "-- ", and failing that the whole reply is checked.
A checker that fails leaves the reply as it was, and its failure is the exit
status. See pennet-spell(1).)";

}  // namespace

int main(int argc, char** argv) {
  // This comes before the count check because "pennet-spell --help" has an argc of only 2.
  if (auto answered = console::answerHelpOrVersion(argc, argv, usage, "pennet-spell")) return *answered;
  // The program's name counts too, so 3 means one checker word and the reply. speller::run takes
  // the last argument as the reply and needs at least one word before it.
  if (argc < 3) {
    std::cerr << usage << '\n';
    return speller::cannotCheck;
  }
  // Must precede the run, which polls for a stop between its steps and then returns 128 plus the
  // signal.
  console::host::watchForStops();
  const std::unique_ptr<console::Platform> platform = console::host::openProcessPlatform(argc, argv);
  return speller::run(*platform, std::cerr);
}
