// A host held in memory, for tests: set arguments, working directory, environment and clock, and
// child processes that are recorded (and may act, as a user in a shell would) instead of run.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/platform.h"

namespace console {

class MemoryPlatform : public Platform {
 public:
  std::vector<std::string> args;
  std::string cwd = "/";
  std::map<std::string, std::string> environment;
  LocalTime time;
  ChildOutcome childOutcome = ChildOutcome::succeeded;
  std::vector<std::vector<std::string>> children;               // every argv run, in order
  std::vector<ChildEnvironment> childEnvironments;              // what each of them had added
  std::function<void(const std::vector<std::string>&)> onChild;  // what a child does meanwhile

  std::vector<std::string> arguments() override { return args; }
  std::string workingDirectory() override { return cwd; }
  std::optional<std::string> environmentValue(std::string_view name) override {
    auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
  LocalTime localTime() override { return time; }
  ChildOutcome runChild(const std::vector<std::string>& argv, const ChildEnvironment& added) override {
    children.push_back(argv);
    childEnvironments.push_back(added);
    const bool started = childOutcome == ChildOutcome::succeeded || childOutcome == ChildOutcome::failed;
    if (started && onChild) onChild(argv);
    return childOutcome;
  }
};

}  // namespace console
