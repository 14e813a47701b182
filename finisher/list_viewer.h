// The list viewer's parts that its tests look at directly.
#pragma once

#include "console/text.h"

namespace finisher {

// The title bar's text: "[ C:\MAIL\PENNET2.LST ]", shortened from the front of the directory
// when it would not fit the bar.
console::Text listTitleText(const console::Text& currentDirectory, const console::Text& fileName);

}  // namespace finisher
