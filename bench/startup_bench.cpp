// How long PENNET takes from its start to its end when its directory, or the reply, lies in a
// folder of 100,000 entries, beside the same run in an ordinary folder: the real pennet through
// pipes (scripted), its configuration with every feature off, so that the run is the start-up
// pass, the menu and the key. The goal: within 1.2 times the ordinary folder's time.
//
//   cmake --build build --target bench && build/bench_startup_bench [runs] [pennet binary]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int crowd = 100'000;

void makeCrowd(const fs::path& folder) {
  fs::create_directories(folder);
  char name[32];
  for (int i = 0; i < crowd; ++i) {
    std::snprintf(name, sizeof name, "message-%06d.txt", i);
    int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
}

// PENNET's directory: its configuration (every feature off), a signature and a reply.
void makePennetDirectory(const fs::path& folder, bool lowerCaseNames) {
  fs::create_directories(folder);
  testing_support::writeFileBytes(folder / (lowerCaseNames ? "pennet.cfg" : "PENNET.CFG"), ";\n;\n;\n;\n;\n");
  testing_support::writeFileBytes(folder / (lowerCaseNames ? "pennet.001" : "PENNET.001"), "-- \nAlice\n");
  testing_support::writeFileBytes(folder / "reply.txt", "Hello Bob,\n");
}

struct Scenario {
  const char* name;
  fs::path directory;  // where pennet runs
  std::string reply;   // as its command line names it
  std::string keys;
};

// The median wall time of a run, in milliseconds.
double medianRun(const std::string& binary, const Scenario& scenario, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const testing_support::ProgramResult result = testing_support::runProgram(
        {.argv = {binary, scenario.reply}, .workingDirectory = scenario.directory.string(), .input = scenario.keys});
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (result.status != 0) {
      std::fprintf(stderr, "%s: exit %d: %s\n", scenario.name, result.status.value_or(-1), result.errors.c_str());
      std::exit(1);
    }
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const std::string binary = argc > 2 ? argv[2] : PENNET_BINARY;
  testing_support::TempDir root;
  makeCrowd(root.file("crowded"));
  makePennetDirectory(root.file("normal/pennet"), false);
  makePennetDirectory(root.file("normal/pennet-lower"), true);
  makePennetDirectory(root.file("crowded/pennet"), false);
  makePennetDirectory(root.file("crowded/pennet-lower"), true);
  testing_support::writeFileBytes(root.file("crowded/reply.txt"), "Hello Bob,\n");
  testing_support::writeFileBytes(root.file("normal/reply.txt"), "Hello Bob,\n");

  // Each case beside its anchor: the same run with the ordinary folder in place of the crowded one.
  const std::vector<std::pair<Scenario, Scenario>> cases = {
      {{"start, PENNET's files in capitals", root.file("normal/pennet"), "reply.txt", "0"},
       {"", root.file("crowded/pennet"), "reply.txt", "0"}},
      {{"start, PENNET's files in lower case", root.file("normal/pennet-lower"), "reply.txt", "0"},
       {"", root.file("crowded/pennet-lower"), "reply.txt", "0"}},
      {{"signing a reply that lies in the folder", root.file("normal/pennet"), "../reply.txt", "1"},
       {"", root.file("normal/pennet"), "../../crowded/reply.txt", "1"}},
  };
  std::printf("%d entries in the crowded folder; median of %d runs of %s\n", crowd, runs, binary.c_str());
  std::printf("  %-42s %12s %12s\n", "", "ordinary", "crowded");
  bool met = true;
  for (const auto& [anchor, crowdedCase] : cases) {
    const double anchorTime = medianRun(binary, anchor, runs);
    const double time = medianRun(binary, crowdedCase, runs);
    const double ratio = time / anchorTime;
    met = met && ratio <= 1.2;
    std::printf("  %-42s %9.2f ms %9.2f ms  %.2fx%s\n", anchor.name, anchorTime, time, ratio,
                ratio <= 1.2 ? "" : "  (goal 1.2x missed)");
  }
  return met ? 0 : 1;
}
