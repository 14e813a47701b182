#include "console/program.h"
#include "finisher/finisher.h"

int main(int argc, char** argv) { return console::runProgramOnHost("PENNET", argc, argv, finisher::run); }
