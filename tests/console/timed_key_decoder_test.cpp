// Key bytes as a slow link delivers them: pieces with gaps between them, on a clock of the test's
// own, so gaps of seconds cost no time.
#include "console/timed_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/pc_keys.h"

namespace console {
namespace {

using namespace std::chrono_literals;
using Time = TimedKeyDecoder::Time;
using Keys = std::vector<Text>;

struct Piece {
  Time gap;  // since the piece before
  std::string bytes;
};

Text ext(int scanCode) { return Text{'\0', static_cast<char>(scanCode)}; }
Text ch(char c) { return Text(1, c); }

void collect(Keys& keys, std::vector<Text> more) {
  for (Text& key : more) keys.push_back(std::move(key));
}

// What a reader gets from the pieces: between two of them the decisions that fall due are taken
// when they fall due; after the last, a long quiet time.
Keys readThrough(TimedKeyDecoder& decoder, const std::vector<Piece>& pieces) {
  Keys keys;
  Time now{1000};
  auto passUntil = [&](Time until) {
    while (const auto due = decoder.decisionDue()) {
      if (*due > until) break;
      collect(keys, decoder.timePassed(*due));
    }
  };
  for (const Piece& piece : pieces) {
    passUntil(now + piece.gap);
    now += piece.gap;
    collect(keys, decoder.bytesCame(piece.bytes, now));
  }
  passUntil(now + 60s);
  return keys;
}

std::string show(const Keys& keys) {
  std::string text;
  for (const Text& key : keys) {
    text += "[";
    for (std::size_t i = 0; i < key.size(); ++i) text += (i ? "," : "") + std::to_string(static_cast<unsigned char>(key[i]));
    text += "]";
  }
  return text;
}

// The answer to the program's own question, cut at every place and delivered with each gap: it is
// taken as the answer and never as keys, and a key typed after it is that key.
class CursorAnswer : public testing::TestWithParam<Time> {};

TEST_P(CursorAnswer, IsNeverKeysHoweverSlowlyItsPiecesCome) {
  const std::string answer = "\x1b[24;80R";
  for (std::size_t first = 1; first < answer.size(); ++first) {
    for (std::size_t second = first; second < answer.size(); ++second) {
      SCOPED_TRACE("cut at " + std::to_string(first) + " and " + std::to_string(second));
      TimedKeyDecoder decoder(KeyDecoder::Escapes::altWithWhatFollows);
      decoder.expectCursorReport();
      const Keys keys = readThrough(decoder, {{0ms, answer.substr(0, first)},
                                              {GetParam(), answer.substr(first, second - first)},
                                              {GetParam(), answer.substr(second)},
                                              {GetParam(), "z"}});
      EXPECT_EQ(show(keys), show({ch('z')}));
      EXPECT_EQ(decoder.takeCursorReport(), (std::pair{24, 80}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, CursorAnswer, testing::Values(40ms, 500ms, 1100ms, 2s, 30s),
                         [](const testing::TestParamInfo<Time>& gap) { return std::to_string(gap.param.count()) + "ms"; });

TEST(CursorAnswerWait, KeysTypedBeforeItStayKeysAndAnEscAfterThemActs) {
  TimedKeyDecoder decoder(KeyDecoder::Escapes::altWithWhatFollows);
  decoder.expectCursorReport();
  // Once a key has come, a lone ESC is the person's Esc again, not the answer's first byte.
  EXPECT_EQ(show(readThrough(decoder, {{0ms, "a"}, {2s, "\x1b"}, {2s, "b"}})), show({ch('a'), ch(27), ch('b')}));
  // A key's whole sequence is that key while the answer is awaited.
  TimedKeyDecoder other(KeyDecoder::Escapes::altWithWhatFollows);
  other.expectCursorReport();
  EXPECT_EQ(show(readThrough(other, {{0ms, "\x1b[2~"}, {2s, "\x1b[6~"}})), show({ext(82), ext(81)}));
}

TEST(CursorAnswerWait, WithoutAQuestionALoneEscActsAtOnce) {
  TimedKeyDecoder decoder(KeyDecoder::Escapes::altWithWhatFollows);
  EXPECT_TRUE(decoder.bytesCame("\x1b", Time{1000}).empty());
  EXPECT_EQ(decoder.decisionDue(), Time{1000} + TimedKeyDecoder::escapeWait);
}

// The rest of a key's sequence that a slow link delays completes its key as long as each byte
// comes within the late window of the one before it, however long the whole takes.
TEST(LateRest, CompletesItsKeyWhileEveryGapIsWithinTheWindow) {
  const struct {
    const char* name;
    std::vector<Piece> pieces;
    Keys keys;
  } cases[] = {
      {"Right, 382 and 744 ms", {{0ms, "\x1b"}, {382ms, "["}, {744ms, "C"}}, {ch(27), ext(77)}},
      {"F10, 900 ms a byte", {{0ms, "\x1b"}, {900ms, "["}, {900ms, "2"}, {900ms, "1"}, {900ms, "~"}}, {ch(27), ext(68)}},
      {"PgDn, broken off after its start", {{0ms, "\x1b[6"}, {990ms, "~"}}, {ext(81)}},
      {"a gap past the window", {{0ms, "\x1b"}, {900ms, "["}, {1100ms, "C"}}, {ch(27), ch('C')}},
      {"a letter at once is Alt with it", {{0ms, "\x1b" "c"}}, {ext(46)}},
      {"a letter later is no rest", {{0ms, "\x1b"}, {200ms, "x"}}, {ch(27), ch('x')}},
      {"a new key starts afresh", {{0ms, "\x1b"}, {200ms, "\x1b[A"}}, {ch(27), ext(72)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedKeyDecoder decoder(KeyDecoder::Escapes::altWithWhatFollows);
    std::vector<Piece> pieces = c.pieces;
    pieces.push_back({5s, "z"});
    Keys expected = c.keys;
    expected.push_back(ch('z'));
    EXPECT_EQ(show(readThrough(decoder, pieces)), show(expected));
  }
}

}  // namespace
}  // namespace console
