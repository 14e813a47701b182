// The run-time error an action raises, for tests of the services.
#pragma once

#include <functional>

#include "console/run_time_error.h"

namespace testing_support {

// The run-time error the action raised, with its report's extra line; number 0 when it raised
// none.
inline console::RunTimeError raisedRunTimeError(const std::function<void()>& action) {
  try {
    action();
  } catch (const console::RunTimeError& error) {
    return error;
  }
  return {0, {0, 0}};
}

// The number of the run-time error the action raised, or 0 when it raised none.
inline int raisedError(const std::function<void()>& action) { return raisedRunTimeError(action).number; }

}  // namespace testing_support
