// The run-time error an action raises, for tests of the services.
#pragma once

#include <functional>

#include "console/run_time_error.h"

namespace testing_support {

// The number of the run-time error the action raised, or 0 when it raised none.
inline int raisedError(const std::function<void()>& action) {
  try {
    action();
  } catch (const console::RunTimeError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace testing_support
