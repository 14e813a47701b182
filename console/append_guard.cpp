#include "console/append_guard.h"

#include <algorithm>
#include <utility>

namespace console {
namespace {

// Tries a step of putting a file back a few times: a failure may pass (an interrupted call, a
// moment without space).
constexpr int putBackAttempts = 3;

template <typename Step>
bool retried(Step step) {
  for (int attempt = 0; attempt < putBackAttempts; ++attempt) {
    if (step() == 0) return true;
  }
  return false;
}

}  // namespace

std::string AppendGuard::savedCopyName(const std::string& hostPath) { return hostPath + ".pennet-saved"; }

Text AppendGuard::leftOverNote(const std::string& hostPath) {
  return savedCopyName(hostPath) + " is left from an append that did not finish: mend " + hostPath +
         " with it if need be, then remove it.";
}

AppendGuard::AppendGuard(std::string hostPath, bool regular, std::int64_t originalSize, std::string originalTail)
    : hostPath_(std::move(hostPath)), regular_(regular), originalSize_(originalSize), originalTail_(std::move(originalTail)) {}

// Another appender's text is found whole once it lets go, so the end is looked for afterwards.
void AppendGuard::lock(host::FileHandle file, const std::function<void()>& whileLocked, Address address) {
  while (true) {
    bool locked = false;
    raiseOnFailure(host::tryLockHostFile(file, locked), address);
    if (locked) return;
    whileLocked();
  }
}

// Before the first byte of an append overwrites any of the file's bytes (an end-of-file mark and
// its padding), those bytes are kept in a file beside it until the file is whole again.
void AppendGuard::beforeWrite(std::int64_t reach, std::vector<Text>& notes, Address address) {
  if (!originalTail_.empty() && savedCopy_.empty()) {
    const std::string name = savedCopyName(hostPath_);
    const int failure = host::writeNewHostFile(name, originalTail_);
    if (failure == error::fileAlreadyExists) notes.push_back(leftOverNote(hostPath_));
    raiseOnFailure(failure, address);
    savedCopy_ = name;
  }
  wrote_ = true;
  reach_ = std::max(reach_, reach);
}

bool AppendGuard::putBack(host::FileHandle file, std::vector<Text>& notes) {
  if (!wrote_ || !regular_) return true;
  const std::int64_t tailStart = untouchedBytes();
  const bool tailBack =
      retried([&] { return host::writeHostFile(file, originalTail_.data(), originalTail_.size(), tailStart); });
  // Text that another program put behind the appended bytes is not cut away (a size that cannot
  // be read shows none).
  std::int64_t size = 0;
  const bool othersText = host::hostFileSize(file, size) == 0 && size > std::max(reach_, originalSize_);
  // A file of its old size needs no cut (which may be the very call that failed).
  const bool back = tailBack && !othersText &&
                    (size == originalSize_ || retried([&] { return host::truncateHostFile(file, originalSize_); })) &&
                    retried([&] { return host::syncHostFile(file); });
  if (back) {
    wrote_ = false;
    finished();
    return true;
  }
  const std::int64_t originalBytes = tailBack ? originalSize_ : tailStart;
  Text note = hostPath_ + " could not be put back: its first " + std::to_string(originalBytes) + " bytes are its own";
  if (othersText) {
    note += ", then come the appended text and text that another program wrote behind it";
  } else {
    note += ", cut it to that size";
    if (!tailBack) note += " and append " + savedCopy_ + ", which holds the bytes that followed them";
  }
  notes.push_back(note + ".");
  return false;
}

void AppendGuard::finished() {
  if (!savedCopy_.empty()) (void)host::removeHostFile(savedCopy_);
  savedCopy_.clear();
}

}  // namespace console
