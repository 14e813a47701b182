// The host of this process: its arguments, working directory, environment, clock and children.
#pragma once

#include <string>
#include <vector>

#include "console/platform.h"

namespace console {

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv);

  std::vector<std::string> arguments() override;
  std::string workingDirectory() override;
  std::optional<std::string> environmentValue(std::string_view name) override;
  LocalTime localTime() override;
  ChildOutcome runChild(const std::vector<std::string>& argv, const ChildEnvironment& added) override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace console
