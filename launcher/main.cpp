/*
 * Answers a lone --help or --version, and otherwise runs launcher::run on the console host, whose
 * result becomes the exit status.
 */
#include <string>

#include "console/host.h"
#include "console/program.h"
#include "launcher/launcher.h"

namespace {

std::string usage() {
  return "usage: penrun [ARGUMENT...]\n\n"
         "Runs the command on the first line of bat.loc with the arguments added, each\n"
         "as one word, for mail readers that can start a program but not a script.\n"
         "bat.loc is read from the current directory, else from your PENNET directory\n"
         "(" + std::string(console::host::userDirectoryPlaces()) + ").\n\n"
         "--help or --version as the only argument prints this or the version; any\n"
         "other arguments are passed on. See penrun(1).";
}

}  // namespace

int main(int argc, char** argv) {
  // An empty result means the arguments belong to the command in bat.loc, so the launcher goes on.
  if (auto answered = console::answerHelpOrVersion(argc, argv, usage(), "penrun")) return *answered;
  return console::runProgramOnHost("PENRUN", argc, argv, launcher::run);
}
