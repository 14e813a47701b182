// PENNET's main flow: the start-up pass and the main menu, again after every side trip.
#include "finisher/finisher.h"

namespace finisher {

// The menu returns only when it asks for a restart; every road that finishes the reply ends
// the program inside it.
void run(Services& services) {
  Job job;
  for (;;) {
    startUpPass(services, job);
    mainMenu(services, job);
  }
}

}  // namespace finisher
