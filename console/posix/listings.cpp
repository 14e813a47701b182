// Directory listings on POSIX, kept for the run while the directory stays unchanged, and the
// names in them that match a name without regard to case.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "console/dos_path.h"
#include "console/posix/directories.h"
#include "console/text.h"

namespace console::host {

bool meansMissing(int err) { return err == ENOENT || err == ENOTDIR; }

namespace {

// What tells whether a directory has changed.
struct DirectoryState {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{}, changed{};
};

DirectoryState stateOf(const struct stat& status) { return {status.st_dev, status.st_ino, status.st_mtim, status.st_ctim}; }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameState(const DirectoryState& a, const DirectoryState& b) {
  return a.device == b.device && a.inode == b.inode && sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

// A file system stamps changes with a coarse clock: a listing begun within this time of the
// directory's last change could miss an entry made in the same tick, so it is not kept.
constexpr long long settledNanoseconds = 100'000'000;

timespec timeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

bool settledBefore(const DirectoryState& state, const timespec& begun) {
  const auto settled = [&](const timespec& change) {
    const long long gap = (static_cast<long long>(begun.tv_sec) - change.tv_sec) * 1'000'000'000LL + (begun.tv_nsec - change.tv_nsec);
    return gap > settledNanoseconds;
  };
  return settled(state.modified) && settled(state.changed);
}

// How many names a step ahead reads: a millisecond or so, short enough that a key pressed
// meanwhile is answered at once.
constexpr std::size_t namesPerStep = 4096;

// A directory's listing, read all at once or a step at a time, with the state the directory was in
// when it was begun: any change since gives the directory another state.
struct Listing {
  DirectoryState state;
  timespec begun{};
  std::shared_ptr<std::vector<std::string>> names = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<DIR, int (*)(DIR*)> reading{nullptr, closedir};  // while names are left to read
  // By name in capitals: the names that match it without regard to case, in byte order.
  std::map<std::string, std::vector<std::string>> twins;

  bool complete() const { return !reading; }
  bool kept() const { return settledBefore(state, begun); }

  // Reads up to `count` more names: 0, or the run-time error that stopped the reading.
  int readOn(std::size_t count) {
    for (std::size_t read = 0; read < count && reading; ++read) {
      errno = 0;
      const dirent* entry = readdir(reading.get());
      if (entry) {
        names->emplace_back(entry->d_name);
        continue;
      }
      const int failure = errno;
      reading.reset();
      if (failure != 0) return errorOfErrno(failure);
    }
    return 0;
  }

  const std::vector<std::string>& twinsOf(std::string_view name) {
    auto [found, searched] = twins.try_emplace(toCapitals(name));
    if (searched) {
      std::copy_if(names->begin(), names->end(), std::back_inserter(found->second),
                   [&](const std::string& entry) { return equalIgnoringCase(entry, name); });
      std::sort(found->second.begin(), found->second.end());
    }
    return found->second;
  }
};

// The listings of this run, by host directory.
std::map<std::string, Listing>& listings() {
  static std::map<std::string, Listing> byDirectory;
  return byDirectory;
}

// The listing of the directory in its state now, when one is kept (a stale one is dropped).
Listing* keptListing(const std::string& directory, const DirectoryState& now) {
  auto known = listings().find(directory);
  if (known == listings().end()) return nullptr;
  if (sameState(known->second.state, now)) return &known->second;
  listings().erase(known);
  return nullptr;
}

// Opens the directory for a listing kept under its name; none with the failure set (0 for a
// directory that does not exist) when it cannot be opened.
Listing* beginListing(const std::string& directory, const DirectoryState& now, int& failure) {
  Listing listing;
  listing.state = now;
  listing.begun = timeNow();
  listing.reading.reset(opendir(directory.c_str()));
  if (!listing.reading) {
    failure = meansMissing(errno) ? 0 : errorOfErrno(errno);
    return nullptr;
  }
  return &(listings().insert_or_assign(directory, std::move(listing)).first->second);
}

// The directory's listing, whole: the kept one, read on to its end, or a new one. None with the
// failure set (see beginListing) when the directory cannot be listed.
Listing* wholeListing(const std::string& directory, int& failure) {
  failure = 0;
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    failure = meansMissing(errno) ? 0 : errorOfErrno(errno);
    return nullptr;
  }
  Listing* listing = keptListing(directory, stateOf(status));
  if (!listing) listing = beginListing(directory, stateOf(status), failure);
  if (listing) failure = listing->readOn(SIZE_MAX);
  if (failure == 0) return listing;
  listings().erase(directory);
  return nullptr;
}

// A listing that may not be kept serves the one look-up that took it.
void forgetUnlessKept(const std::string& directory, const Listing& listing) {
  if (!listing.kept()) listings().erase(directory);
}

}  // namespace

std::shared_ptr<const std::vector<std::string>> namesIn(const std::string& directory, int& failure) {
  Listing* listing = wholeListing(directory, failure);
  if (!listing) return nullptr;
  std::shared_ptr<const std::vector<std::string>> names = listing->names;
  forgetUnlessKept(directory, *listing);
  return names;
}

std::vector<std::string> caseTwinsIn(const std::string& directory, std::string_view name, int& failure) {
  Listing* listing = wholeListing(directory, failure);
  if (!listing) return {};
  std::vector<std::string> twins = listing->twinsOf(name);
  forgetUnlessKept(directory, *listing);
  return twins;
}

Ahead caseTwinsAhead(const std::string& directory, std::string_view name) {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) return Ahead::onTheSpotOnly;
  const DirectoryState now = stateOf(status);
  Listing* listing = keptListing(directory, now);
  if (!listing) {
    int failure = 0;
    if (!settledBefore(now, timeNow())) return Ahead::onTheSpotOnly;
    listing = beginListing(directory, now, failure);
    if (!listing) return Ahead::onTheSpotOnly;
  }
  if (!listing->complete()) {
    if (listing->readOn(namesPerStep) == 0) return Ahead::stepTaken;
    listings().erase(directory);
    return Ahead::onTheSpotOnly;
  }
  if (listing->twins.contains(toCapitals(name))) return Ahead::ready;
  listing->twinsOf(name);
  return Ahead::stepTaken;
}

}  // namespace console::host
