// Directory listings on POSIX, kept for the run while the directory stays unchanged, and the
// names in a directory that match a name without regard to case.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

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

// A name's case twins can be found without a listing, by trying each of its spellings (2 to the
// number of its letters) with one look-up: in a large directory that is far quicker than reading
// every entry. A look-up costs about as much as reading 32 entries, and an entry takes some 32
// bytes of the directory's size; names of more letters are always searched for in the listing.
constexpr int mostLettersTried = 10;
constexpr off_t directoryBytesPerSpelling = 32 * 32;

bool isLetter(char c) { return capitalOf(c) != smallLetterOf(c); }

int lettersIn(std::string_view name) { return static_cast<int>(std::count_if(name.begin(), name.end(), isLetter)); }

// The spellings of the name that exist in the directory (every one that differs from it only in
// the case of its letters, itself included); none with the failure set when a look-up fails.
std::vector<std::string> spellingsFound(const std::string& directory, std::string_view name, int& failure) {
  std::vector<std::size_t> letters;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (isLetter(name[at])) letters.push_back(at);
  }
  std::vector<std::string> found;
  std::string path = directory + "/" + std::string(name);
  const std::size_t nameStart = path.size() - name.size();
  for (unsigned long spelling = 0; spelling < (1UL << letters.size()); ++spelling) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      char& letter = path[nameStart + letters[bit]];
      letter = (spelling >> bit & 1) ? smallLetterOf(letter) : capitalOf(letter);
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) {
      found.push_back(path.substr(nameStart));
    } else if (!meansMissing(errno)) {
      failure = errorOfErrno(errno);
      return {};
    }
  }
  return found;
}

// What is known of a directory in one state: its names, read all at once or a step at a time, and
// the case twins of the names asked for. Any change to the directory gives it another state.
struct Listing {
  DirectoryState state;
  off_t size = 0;    // the directory's, in bytes
  timespec begun{};  // when the first look at the directory in this state began
  std::shared_ptr<std::vector<std::string>> names = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<DIR, int (*)(DIR*)> reading{nullptr, closedir};  // while names are left to read
  bool whole = false;  // every name read
  // By name in capitals: the names that match it without regard to case, in byte order.
  std::map<std::string, std::vector<std::string>> twins;

  bool kept() const { return settledBefore(state, begun); }
  bool triesSpellings(std::string_view name) const {
    const int letters = lettersIn(name);
    return letters <= mostLettersTried && (directoryBytesPerSpelling << letters) < size;
  }
  bool knowsTwinsOf(std::string_view name) const { return twins.contains(toCapitals(name)); }

  // Reads up to `count` more names, the directory opened at the first: false when it cannot be
  // read, with the failure set (0 for a directory that is gone).
  bool readOn(const std::string& directory, std::size_t count, int& failure) {
    if (!whole && !reading) reading.reset(opendir(directory.c_str()));
    if (!whole && !reading) {
      failure = meansMissing(errno) ? 0 : errorOfErrno(errno);
      return false;
    }
    for (std::size_t read = 0; read < count && !whole; ++read) {
      errno = 0;
      if (const dirent* entry = readdir(reading.get())) {
        names->emplace_back(entry->d_name);
        continue;
      }
      failure = errno == 0 ? 0 : errorOfErrno(errno);
      reading.reset();
      if (failure != 0) return false;
      whole = true;
    }
    return true;
  }

  // The case twins of the name: none with the failure set when they cannot be found.
  std::optional<std::vector<std::string>> twinsOf(const std::string& directory, std::string_view name, int& failure) {
    const std::string key = toCapitals(name);
    if (auto known = twins.find(key); known != twins.end()) return known->second;
    std::vector<std::string> found;
    if (triesSpellings(name)) {
      found = spellingsFound(directory, name, failure);
    } else if (readOn(directory, SIZE_MAX, failure)) {
      std::copy_if(names->begin(), names->end(), std::back_inserter(found),
                   [&](const std::string& entry) { return equalIgnoringCase(entry, name); });
    }
    if (failure != 0) return std::nullopt;
    std::sort(found.begin(), found.end());
    return twins[key] = found;
  }
};

// The listings of this run, by host directory.
std::map<std::string, Listing>& listings() {
  static std::map<std::string, Listing> byDirectory;
  return byDirectory;
}

// What is known of the directory in its state now; a new listing, nothing read yet, when its state
// has changed or nothing was known. None with the failure set (0 for a directory that does not
// exist) when its state cannot be read; `settledOnly` gives none either for a directory changed
// so lately that a new listing of it would not be kept.
Listing* listingNow(const std::string& directory, int& failure, bool settledOnly = false) {
  failure = 0;
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    failure = meansMissing(errno) ? 0 : errorOfErrno(errno);
    return nullptr;
  }
  const DirectoryState now = stateOf(status);
  auto known = listings().find(directory);
  if (known != listings().end() && sameState(known->second.state, now)) return &known->second;
  if (known != listings().end()) listings().erase(known);
  Listing listing;
  listing.state = now;
  listing.size = status.st_size;
  listing.begun = timeNow();
  if (settledOnly && !listing.kept()) return nullptr;
  return &(listings().insert_or_assign(directory, std::move(listing)).first->second);
}

// A listing that may not be kept serves the one look-up that took it; one that failed serves none.
void forgetUnlessKept(const std::string& directory, const Listing& listing, int failure) {
  if (failure != 0 || !listing.kept()) listings().erase(directory);
}

}  // namespace

std::shared_ptr<const std::vector<std::string>> namesIn(const std::string& directory, int& failure) {
  Listing* listing = listingNow(directory, failure);
  if (!listing) return nullptr;
  const bool read = listing->readOn(directory, SIZE_MAX, failure);
  std::shared_ptr<const std::vector<std::string>> names = listing->names;
  forgetUnlessKept(directory, *listing, failure);
  return read ? names : nullptr;
}

std::vector<std::string> caseTwinsIn(const std::string& directory, std::string_view name, int& failure) {
  Listing* listing = listingNow(directory, failure);
  if (!listing) return {};
  std::vector<std::string> twins = listing->twinsOf(directory, name, failure).value_or(std::vector<std::string>());
  forgetUnlessKept(directory, *listing, failure);
  return twins;
}

Ahead caseTwinsAhead(const std::string& directory, std::string_view name) {
  int failure = 0;
  Listing* listing = listingNow(directory, failure, true);
  if (!listing) return Ahead::onTheSpotOnly;
  if (listing->knowsTwinsOf(name)) return Ahead::ready;
  const bool found = listing->triesSpellings(name) || listing->whole ? listing->twinsOf(directory, name, failure).has_value()
                                                                     : listing->readOn(directory, namesPerStep, failure);
  if (found) return Ahead::stepTaken;
  listings().erase(directory);
  return Ahead::onTheSpotOnly;
}

}  // namespace console::host
