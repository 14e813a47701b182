/*
 * Answers a request for help or the version at once, with that answer as the exit status, and
 * otherwise passes the command line and finisher::run to the console library, whose result ends
 * the process.
 */
#include "console/program.h"
#include "finisher/finisher.h"

namespace {

constexpr const char* usage = R"(usage: pennet REPLY

Signs and stamps REPLY, a reply written for an offline mail reader: a menu picks
one of 35 signatures, which is appended with a stamp line, then your spell
checker may run. PENNET reads PENNET.CFG, the signatures PENNET.001 to
PENNET.00Z and the lists pennet.lst, pennet2.lst and pennet3.lst from the
current directory; the editor wrapper pennet-editor starts it in your PENNET
directory (pennet-editor --setup makes one).

--help or --version as the only argument prints this or the version; any
other command line is the reply's path. See pennet(1).)";

}  // namespace

int main(int argc, char** argv) {
  // An empty result means neither was asked for, so the run goes on.
  if (auto answered = console::answerHelpOrVersion(argc, argv, usage, "pennet")) return *answered;
  return console::runProgramOnHost("PENNET", argc, argv, finisher::run);
}
