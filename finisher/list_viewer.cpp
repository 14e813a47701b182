#include "finisher/finisher.h"

namespace finisher {

// Placeholder until the viewer lands: a present list file leads straight back to the menu.
void viewListFile(Services&, const Text&) {}

}  // namespace finisher
