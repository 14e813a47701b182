#include "console/program.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) { return console::runProgramOnHost("PENRUN", argc, argv, launcher::run); }
