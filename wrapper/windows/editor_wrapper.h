// The parts of pennet-editor on Windows that work on the reply's and the tagline file's bytes and
// on time stamps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace editor_wrapper {

// The entries of a tagline file, each with CR LF line ends: one entry a line (blank lines are
// none), or, when a line holds only "%", the entries between such lines, as fortune files have
// them.
std::vector<std::string> taglineEntries(const std::string& bytes);

// True when the reply's last line is a stamp line, as on a reply signed before.
bool endsWithStampLine(const std::string& bytes);

std::int64_t secondsNow();
std::optional<std::int64_t> modifiedSecond(const std::filesystem::path& file);

// Mail readers that compare time stamps in whole seconds take a reply changed within the second in
// which they started the editor for unchanged: a changed reply's time moves on to a later second.
// The file system's clock may lag the wall clock a little, so the reply's own time is checked.
void settleTimeStamp(const std::filesystem::path& reply, std::int64_t started);

}  // namespace editor_wrapper
