// Turns the bytes a terminal sends (xterm, VT220, rxvt, the Linux console, tmux/screen) into PC key
// texts: one character, or character 0 followed by the scan code. The bytes are cut into tokens
// first (console/key_tokens.h); here each token becomes its key.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_tokens.h"
#include "console/text.h"

namespace console {

class KeyDecoder {
 public:
  // Bytes as they were read; returns the keys completed by them, oldest first. A sequence split
  // across reads is completed by the later read.
  std::vector<Text> feed(std::string_view bytes);
  // True while an ESC or a started sequence waits for more bytes.
  bool pending() const;
  // No byte followed in time: what is pending becomes keys (a lone ESC is Esc).
  std::vector<Text> flushPending();
  // No byte followed in time on a terminal: as flushPending, but an unfinished key sequence among
  // what was pending (ESC, ESC [, ESC O and what followed) is remembered, so that its rest, when it
  // comes late over a slow link, completes that key instead of being read as the characters it is
  // made of. Bytes that begin with ESC start afresh.
  std::vector<Text> timeOut();
  // The time for a late rest is over: what came of it is dropped.
  void forgetLateStart() { lateStart_.clear(); }
  // True while a timed-out sequence start waits for its late rest.
  bool awaitsLateRest() const { return !lateStart_.empty(); }
  // While a cursor position report is expected, "ESC [ row ; column R" is taken as one and not as
  // a key (it is also Ctrl+F3 in some terminals).
  void expectCursorReport();
  std::optional<std::pair<int, int>> takeCursorReport();
  // True while what is pending may be the start of the expected report: "ESC [" with digits and
  // at most one ";" behind it, or a lone ESC before any key came since the question. Such bytes
  // wait for the rest however long it takes, so that no piece of the answer becomes a key.
  bool holdsReportStart() const;
  // Whether ESC before a character or another ESC is Alt with it, as a terminal's Alt sends it
  // (the default). Bytes from a script carry no timing, so there an ESC is Esc on its own unless
  // a key's sequence ("ESC [" or "ESC O") follows.
  enum class Escapes { altWithWhatFollows, escOnTheirOwn };
  void readEscapes(Escapes escapes) { escapeAsAlt_ = escapes == Escapes::altWithWhatFollows; }

 private:
  std::vector<Text> decode(bool flushing);
  void take(const KeyToken& token, std::vector<Text>& keys);
  void takeEscaped(const KeyToken& token, std::vector<Text>& keys);
  std::vector<Text> takeLateRest(std::string_view& bytes);
  std::vector<Text> noteKeys(std::vector<Text> keys);

  Text pending_;
  Text lateStart_;  // a timed-out sequence start, and what came of its rest so far
  bool expectingReport_ = false;
  bool keyCameSinceQuestion_ = false;
  bool escapeAsAlt_ = true;
  std::optional<std::pair<int, int>> report_;
  bool pasting_ = false;   // inside a bracketed paste: bytes are plain keys until its end marker
  OverlongSequence overlong_;  // its bytes are dropped up to its final byte
};

}  // namespace console
