// The spell-checker offer and the exit sequence that ends every finished run.
#include "console/pc_keys.h"
#include "finisher/finisher.h"
#include "finisher/internal.h"
#include "finisher/panel.h"

namespace finisher {

namespace {

void drawSpellCheckPanel(Services& services) {
  auto& screenAndKeyboard = services.screenAndKeyboard;
  screenAndKeyboard.setColours(0, 0);
  screenAndKeyboard.clearScreen();
  drawPanel(screenAndKeyboard, {.left = 20, .right = 60, .top = 4, .bottom = 12, .frame = {1, 7}, .inside = {1, 7}},
            {{4, "[ Pennet Spell Shell ]"},
             {6, "Run Spell Checker ?"},
             {8, " y / [ N ] "},
             {10, "Y runs the checker on your reply"},
             {11, "N or ENTER finishes without it"}});
  standOnAnswer(services, 8, 41);  // on the N of " y / [ N ] "
}

// Waits for Y (true) or N or ENTER (false); every other key is ignored.
bool userWantsSpellCheck(console::ScreenAndKeyboard& screenAndKeyboard) {
  for (;;) {
    const Text key = console::toCapitals(screenAndKeyboard.pollKey());
    if (key == "Y") return true;
    if (key == "N" || key == Text(1, console::enterKey)) return false;
  }
}

// The checker ended with a non-zero status (missing, failing, stopped): its output stays in view
// with a line under it, and a person at the terminal reads it before the screen is cleared. The
// reply stays as it is.
void reportUnfinishedCheck(Services& services) {
  auto& screenAndKeyboard = services.screenAndKeyboard;
  screenAndKeyboard.setColours(7, 0);
  if (screenAndKeyboard.screen().column() > 1) screenAndKeyboard.printText("", console::LineEnd::follows);
  const bool person = screenAndKeyboard.readByAPerson();
  screenAndKeyboard.printText(std::string("The spell check did not run to the end.") + (person ? " Press any key." : ""),
                              console::LineEnd::none);
  if (person) {
    standOnAnswer(services, screenAndKeyboard.screen().row(), screenAndKeyboard.screen().column());
    while (screenAndKeyboard.pollKey().empty()) {
    }
  }
}

// Cleared in light grey on black, the colours DOS leaves behind: a terminal shows them in its own
// colours, so what comes after the program starts on a screen that looks cleared.
void exitSequence(Services& services) {
  auto& screenAndKeyboard = services.screenAndKeyboard;
  screenAndKeyboard.setColours(7, 0);
  screenAndKeyboard.clearScreen();
  screenAndKeyboard.placeCursor(std::nullopt, std::nullopt, console::CursorShown::shown);
  services.files.closeAllFiles();
}

}  // namespace

void offerSpellCheck(Services& services, const Job& job, std::optional<std::int64_t> signedFrom) {
  if (job.spellCheck) {
    drawSpellCheckPanel(services);
    // The checker's own command stays as the user wrote it; the reply goes to it as the file that
    // was signed, quoted as one word.
    const console::CommandWords reply = services.system.pathWord(job.reply);
    if (userWantsSpellCheck(services.screenAndKeyboard)) {
      // What the checker prints starts on the line below the panel, not inside it.
      services.screenAndKeyboard.placeCursor(13, 1);
      console::ChildEnvironment added;
      if (signedFrom) added.emplace_back(signedFromVariable, std::to_string(*signedFrom));
      if (!services.system.runCommand(job.configurationLines[0], reply, added)) {
        reportUnfinishedCheck(services);
      }
    }
  }
  exitSequence(services);
}

}  // namespace finisher
