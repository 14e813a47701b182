// PENNET's main flow: the start-up pass and the main menu, again after every side trip.
#include "finisher/finisher.h"

namespace finisher {

// The menu returns only when it asks for a restart; every road that finishes the message ends
// the program inside it.
void run(Services& services) {
  RunWideValues values;
  for (;;) {
    startUpPass(services, values);
    mainMenu(services, values);
  }
}

}  // namespace finisher
