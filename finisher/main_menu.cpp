// The main menu: the framed screen and the key loop that picks what becomes of the reply.
#include <algorithm>
#include <optional>
#include <vector>

#include "console/pc_keys.h"
#include "console/version.h"
#include "finisher/finisher.h"
#include "finisher/internal.h"
#include "finisher/panel.h"

namespace finisher {

namespace {

void drawMainScreen(console::ScreenAndKeyboard& screenAndKeyboard) {
  screenAndKeyboard.setColours(0, 0);
  screenAndKeyboard.clearScreen();
  drawPanel(screenAndKeyboard, {.left = 10, .right = 70, .top = 2, .bottom = 15, .frame = {15, 7}, .inside = {1, 7}},
            {{2, "[ PENNET  " + Text(console::shownVersion) + " ]"},
             {4, "Signs and stamps your reply, then offers a spell check"},
             {5, "Pick a signature key, or 0 to leave the reply as it is"},
             {7, "Select Signature to use 1-9, A-Z [ENTER = 1]"},
             {8, "[ 0 = NO SIGNATURE used ]"},
             {10, " Press [F1] List #1 [F2] List #2 [F3] List #3"},
             {12, "[F10] Drop to DOS"}});
}

using console::keyText;
using console::Modifier;
using console::PcKey;

// The list file of F1, F2 or F3; nothing for any other key.
std::optional<Text> listFileOf(const Text& key) {
  if (key == keyText(PcKey::f1)) return Text("pennet.lst");
  if (key == keyText(PcKey::f2)) return Text("pennet2.lst");
  if (key == keyText(PcKey::f3)) return Text("pennet3.lst");
  return std::nullopt;
}

// Ctrl+F7 acts as F10: the menu upper-cases every key text, the scan code of an extended key
// included, and Ctrl+F7's 100 ("d") becomes F10's 68 ("D").
bool isInterpreterKey(const Text& pressed) {
  return pressed == keyText(PcKey::f10) || pressed == keyText(PcKey::f7, Modifier::ctrl);
}

// The signature code of ENTER, 1 to 9 and A to Z (a to z upper-cased); nothing for any other key.
std::optional<Text> signatureCodeOf(const Text& pressed) {
  const Text key = console::toCapitals(pressed);
  if (key.size() != 1) return std::nullopt;
  const char capital = key[0];
  if (capital == console::enterKey) return Text("001");
  if ((capital >= '1' && capital <= '9') || (capital >= 'A' && capital <= 'Z')) return "00" + key;
  return std::nullopt;
}

// The files the menu's keys open: the list files, then each signature key's file.
std::vector<Text> filesTheKeysOpen(const Job& job) {
  std::vector<Text> files;
  for (const PcKey key : {PcKey::f1, PcKey::f2, PcKey::f3}) files.push_back(*listFileOf(keyText(key)));
  for (int code = 1; code <= 255; ++code) {
    const auto signatureCode = signatureCodeOf(Text(1, static_cast<char>(code)));
    if (!signatureCode) continue;
    const Text file = signatureFileOf(job, *signatureCode);
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  return files;
}

void showList(Services& services, const Text& listFile) {
  if (!services.system.fileExists(listFile, console::anyFileAttributes)) return;
  services.screenAndKeyboard.setColours(0, 0);
  viewListFile(services, listFile);
}

void dropToInterpreter(Services& services) {
  auto& screenAndKeyboard = services.screenAndKeyboard;
  screenAndKeyboard.setColours(7, 0);
  screenAndKeyboard.clearScreen();
  screenAndKeyboard.setColours(14, 0);
  screenAndKeyboard.printText("Type EXIT to return to Pennet", console::LineEnd::follows);
  services.system.runInterpreter();
}

void signatureRoad(Services& services, const Job& job, const Text& signatureCode) {
  const std::int64_t signedFrom = appendSignature(services, job, signatureCode);
  writeStampLine(services, job);
  offerSpellCheck(services, job, signedFrom);
}

}  // namespace

// Polls the keyboard, drawing the clock on every pass, until a key leads somewhere; every other
// key sounds a short tone. A poll that finds no key wakes for the clock's next second, or
// without a ticking clock only for a key. While it waits, the files the keys open are looked up
// ahead, so that a key finds its file at once even in a crowded directory.
MenuEnd mainMenu(Services& services, const Job& job) {
  drawMainScreen(services.screenAndKeyboard);
  if (!job.notice.empty()) showNotice(services.screenAndKeyboard, job.notice);
  const Text& clockLine = job.configurationLines[4];
  const bool clockShown = !switchedOff(clockLine);
  const ClockColours clockColours = clockColoursOf(clockLine);
  // Where the screen stands still the clock is drawn once: nothing changes while the menu waits.
  const bool clockTicks = clockShown && !screenStandsStill(services);
  if (clockShown && !clockTicks) showClock(services, clockColours);
  standOnAnswer(services, 7, 62);  // behind "[ENTER = 1]"
  std::vector<Text> filesAhead = filesTheKeysOpen(job);
  const auto findAhead = [&] { return services.system.findAhead(filesAhead); };
  for (;;) {
    if (clockTicks) {
      services.screenAndKeyboard.wakeWithin(showClock(services, clockColours));
    }
    const Text key = services.screenAndKeyboard.pollKey(findAhead);
    if (key.empty()) continue;
    if (const auto listFile = listFileOf(key)) {
      showList(services, *listFile);
      return MenuEnd::restart;
    }
    if (isInterpreterKey(key)) {
      dropToInterpreter(services);
      return MenuEnd::restart;
    }
    if (key == "0") {
      offerSpellCheck(services, job, std::nullopt);
      return MenuEnd::finished;
    }
    if (const auto signatureCode = signatureCodeOf(key)) {
      signatureRoad(services, job, *signatureCode);
      return MenuEnd::finished;
    }
    services.screenAndKeyboard.playTone(100, 3);
  }
}

}  // namespace finisher
