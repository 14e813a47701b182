// What the finisher's stages share beside the job.
#pragma once

#include <optional>
#include <string_view>

#include "console/charset.h"
#include "console/system.h"
#include "console/text.h"

namespace finisher {


// A configuration line whose very first character is ";" switches its feature off.
inline bool switchedOff(const console::Text& configurationLine) {
  return !configurationLine.empty() && configurationLine[0] == ';';
}

// The setting that names the reply's charset, and its value: a name that is not a charset this
// program writes is taken as unset, so a mistyped setting never keeps a reply from being signed.
inline constexpr std::string_view replyCharsetVariable = "PENNET_REPLY_CHARSET";
std::optional<console::Charset> replyCharsetSetting(console::System& system);

}  // namespace finisher
