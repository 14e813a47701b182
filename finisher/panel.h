// The framed panels of PENNET's screens: the menu, the missing-signature box and the spell panel.
#pragma once

#include <initializer_list>

#include "console/screen_and_keyboard.h"
#include "console/text.h"

namespace finisher {

struct Colours {
  int foreground;
  int background;
};

// A double frame from column left to right and row top to bottom, and its inside filled.
struct Panel {
  int left, right, top, bottom;
  Colours frame;
  Colours inside;  // also the colours of the panel's lines
};

// A line of text centred on the screen's width in a row of the panel (the top row for a title).
struct PanelLine {
  int row;
  console::Text text;
};

void drawPanel(console::ScreenAndKeyboard& screenAndKeyboard, const Panel& panel,
               std::initializer_list<PanelLine> lines);

}  // namespace finisher
