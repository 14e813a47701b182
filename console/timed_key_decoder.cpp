/*
 * Two deadlines, both counted from the last byte's arrival, drive the byte decoder: one turns
 * pending bytes into keys, the other ends the wait for their late rest.
 */
#include "console/timed_key_decoder.h"

namespace console {

TimedKeyDecoder::TimedKeyDecoder(KeyDecoder::Escapes escapes) { decoder_.readEscapes(escapes); }

std::vector<Text> TimedKeyDecoder::bytesCame(std::string_view bytes, Time at) {
  // Has to come before feed, or bytes past the deadline would still be joined to the old start.
  if (at > lateRestUntil_) decoder_.forgetLateStart();
  lastByte_ = at;
  std::vector<Text> keys = decoder_.feed(bytes);
  // The window for the rest runs from the last byte of it so far.
  if (decoder_.awaitsLateRest()) lateRestUntil_ = at + lateRestWait;
  return keys;
}

std::optional<TimedKeyDecoder::Time> TimedKeyDecoder::decisionDue() const {
  if (!decoder_.pending() || decoder_.holdsReportStart()) return std::nullopt;
  return lastByte_ + escapeWait;
}

std::vector<Text> TimedKeyDecoder::timePassed(Time now) {
  const auto due = decisionDue();
  if (!due || now < *due) return {};
  std::vector<Text> keys = decoder_.timeOut();
  // With the last byte at 100 ms, keys are due at 130 and a late rest counts up to 1100, however
  // late this call comes.
  lateRestUntil_ = lastByte_ + lateRestWait;
  return keys;
}

}  // namespace console
