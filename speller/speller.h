// pennet-spell: runs the user's spell checker on the words the user wrote, never on the signature
// and stamp line PENNET appended behind them, and puts the checked words back in front of that
// tail, all or nothing.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/platform.h"

namespace speller {

// Exit codes beside 0 and the stop's 128 + signal: the checker failed, could not start, or the
// reply could not be checked (a usage error, an unreadable reply, a failed write-back).
inline constexpr int checkerFailed = 1;
inline constexpr int cannotCheck = 2;
inline constexpr int cannotStartChecker = 127;

// How many of the reply's first bytes are the user's own: the offset PENNET_SIGNED_FROM gives when
// it is a decimal number within the reply, else the start of the last sig-dash line ("-- " alone
// on its line), else the whole reply.
std::size_t userPartLength(std::string_view reply, const std::optional<std::string>& signedFrom);

// The name beside the reply under which the checker gets the user's part: the reply's name with
// ".pennet-spell" (and a number from the second try on) in front of its extension.
std::string copyNameFor(const std::string& replyPath, int attempt);

// The whole run. The arguments are the checker's words, then the reply's path; messages go to err.
int run(console::Platform& platform, std::ostream& err);

}  // namespace speller
