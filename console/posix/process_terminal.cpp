#include "console/host.h"
#include "console/text.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/posix/host_terminal.h"
#include "console/posix/locale.h"
#include "console/posix/terminfo.h"

namespace console {

namespace host {

namespace {

std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// True colour when COLORTERM says so or terminfo counts 2^24 colours; the 256-colour palette when
// TERM's name or terminfo says 256 colours; else the 16 colours every colour terminal has.
ColourDepth colourDepth(const std::string& term, const std::optional<std::string>& entry) {
  const std::string colourTerm = toSmallLetters(environmentText("COLORTERM"));
  if (colourTerm == "truecolor" || colourTerm == "24bit") return ColourDepth::trueColour;
  const long colours = entry ? coloursOfEntry(*entry).value_or(0) : 0;
  if (colours >= 1L << 24) return ColourDepth::trueColour;
  if (colours >= 256 || toSmallLetters(term).find("256col") != std::string::npos) return ColourDepth::palette256;
  return ColourDepth::ansi16;
}

}  // namespace

TerminalTraits terminalFromEnvironment() {
  TerminalTraits traits;
  RenderOptions& options = traits.render;
  options.utf8 = localeIsUtf8();
  const std::string term = environmentText("TERM");
  const std::optional<std::string> entry = terminfoEntry(term);
  traits.cursorAddressing = term != "dumb" && (!entry || cursorAddressingOfEntry(*entry));
  options.colours = colourDepth(term, entry);
  // Without an entry that says otherwise, the terminal is taken to erase in the colours set, as
  // xterm and its descendants, tmux and the Linux console do.
  options.eraseInColour = !entry || backgroundColourEraseOfEntry(*entry);
  options.pendingWrap = !entry || pendingWrapOfEntry(*entry);
  // NO_COLOR, set and not empty, asks for no colour at all. How an erase fills under reverse video
  // differs between terminals, so reversed blanks are written.
  if (!environmentText("NO_COLOR").empty()) {
    options.colours = ColourDepth::none;
    options.eraseInColour = false;
  }
  return traits;
}

HostTerminal::HostTerminal(bool keyboardIsTerminal, bool screenIsTerminal)
    : mode_(keyboardIsTerminal, screenIsTerminal), keys_(STDIN_FILENO, keyboardIsTerminal) {}

KeyInput HostTerminal::readKeys(std::chrono::milliseconds wait) { return keys_.read(wait); }

KeyInput HostTerminal::readWaitingKeys() { return keys_.readWaiting(); }

std::chrono::milliseconds HostTerminal::now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

int HostTerminal::stopSignal() { return host::stopSignal(); }

}  // namespace host

std::unique_ptr<Terminal> openProcessTerminal() {
  const bool keyboardIsTerminal = isatty(STDIN_FILENO) == 1;
  if (isatty(STDOUT_FILENO) == 1) {
    const host::TerminalTraits traits = host::terminalFromEnvironment();
    if (!traits.cursorAddressing) return std::make_unique<host::LineTerminal>(keyboardIsTerminal, traits.render.utf8);
    return std::make_unique<host::TtyTerminal>(keyboardIsTerminal, traits.render);
  }
  return std::make_unique<host::ScriptedTerminal>(keyboardIsTerminal);
}

}  // namespace console
