// The host side of the system services (console/system.cpp): the file probe, the words handed to
// the command interpreter and the interpreter itself. One implementation per host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"
#include "console/text.h"

namespace console::host {

// True when an entry that is no directory matches the full DOS path (wildcards in its last part);
// hidden and system files count only when the attribute mask admits them. Never an error.
bool anyFileMatches(const Text& fullDosPath, int attributeMask);

// A host text quoted as one word for the command interpreter, so that nothing in it changes what
// the interpreter runs.
Text quoteForInterpreter(std::string_view hostText);

// What runs the interpreter: its program and arguments, for a command or (without one) for the user.
std::vector<std::string> interpreterCommand(Platform& platform, const Text& currentDirectory,
                                            const std::optional<Text>& command);

}  // namespace console::host
