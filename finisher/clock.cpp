#include "finisher/finisher.h"

namespace finisher {

// Placeholder until the clock lands.
void showClock(Services&, const Text&) {}

}  // namespace finisher
