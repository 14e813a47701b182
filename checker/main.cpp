// pennet-check [--help | --version]: checks the PENNET set-up in PENNET_HOME; without it, in the
// current directory when that is PENNET's directory, else in the user's PENNET directory.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "checker/checker.h"
#include "console/host.h"
#include "console/posix/platform.h"

namespace {

constexpr std::string_view usage =
    "Usage: pennet-check [--help | --version]\n"
    "Checks the PENNET set-up (PENNET.CFG and the signature files PENNET.001 to PENNET.00Z) in\n"
    "PENNET_HOME; without it, in the current directory when that holds PENNET.CFG, else in\n"
    "~/.config/pennet (or ~/.pennet). It reports file by file and line by line what will bite in\n"
    "a mail reader, and changes nothing.\n"
    "Exit status: 0 nothing wrong (notes may be shown), 1 something wrong, 2 the set-up cannot be read.\n";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string twoDigits(int value) { return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10); }

// PENNET_HOME when it is set; else the current directory when PENNET runs there, else the user's
// PENNET directory when there is one.
std::string setUpDirectory(int argc, char** argv) {
  if (std::string named = environment("PENNET_HOME"); !named.empty()) return named;
  const std::string current = std::filesystem::current_path().string();
  if (checker::holdsConfiguration(current)) return current;
  console::PosixPlatform platform(argc, argv);
  return console::host::userDirectory(platform).value_or(current);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << usage;
    return checker::nothingWrong;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "pennet-check " << PENNET_VERSION << '\n';
    return checker::nothingWrong;
  }
  if (argc != 1) {
    std::cerr << usage;
    return checker::cannotRead;
  }

  checker::SetUp setUp;
  setUp.directory = setUpDirectory(argc, argv);
  if (const char* charset = std::getenv("PENNET_REPLY_CHARSET")) setUp.replyCharset = charset;
  setUp.path = environment("PATH");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  setUp.date = twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday) + "-" + std::to_string(local.tm_year + 1900);
  setUp.timeOfDay = twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + ":" + twoDigits(local.tm_sec);
  return checker::check(setUp, std::cout, std::cerr);
}
