// PENNET's main flow: the start-up pass and the main menu, again after every side trip.
#include "finisher/finisher.h"

namespace finisher {

// Again after every side trip of the menu, until the reply is finished.
void run(Services& services) {
  Job job;
  do {
    startUpPass(services, job);
  } while (mainMenu(services, job) == MenuEnd::restart);
}

}  // namespace finisher
