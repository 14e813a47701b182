// Terminal bytes to PC key texts, one table per terminal family.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

using Keys = std::vector<Text>;

Text ext(int scanCode) { return Text{'\0', static_cast<char>(scanCode)}; }
Text ch(int code) { return Text(1, static_cast<char>(code)); }

// Everything the bytes give once the terminal has gone quiet.
Keys decodeAll(KeyDecoder& decoder, std::string_view bytes) {
  Keys keys = decoder.feed(bytes);
  for (Text& key : decoder.flushPending()) keys.push_back(std::move(key));
  return keys;
}

Keys decodeAll(std::string_view bytes) {
  KeyDecoder decoder;
  return decodeAll(decoder, bytes);
}

std::string show(const Keys& keys) {
  std::string text;
  for (const Text& key : keys) {
    text += "[";
    for (std::size_t i = 0; i < key.size(); ++i) {
      text += (i ? "," : "") + std::to_string(static_cast<unsigned char>(key[i]));
    }
    text += "]";
  }
  return text;
}

struct KeyCase {
  const char* bytes;
  Keys keys;
};

void expectDecodes(const std::vector<KeyCase>& cases) {
  for (const KeyCase& keyCase : cases) {
    EXPECT_EQ(show(decodeAll(keyCase.bytes)), show(keyCase.keys)) << "bytes " << testing::PrintToString(std::string(keyCase.bytes));
  }
}

const std::vector<KeyCase> characterKeys = {
    {"a", {ch('a')}},
    {"Z9 ", {ch('Z'), ch('9'), ch(' ')}},
    {"\r", {ch(13)}},
    {"\n", {ch(13)}},  // a script's line end is Enter
    {"\x7f", {ch(8)}},
    {"\b", {ch(8)}},
    {"\t", {ch(9)}},
    {"\x03", {ch(3)}},  // Ctrl+C is a key, not a stop
    {"\xc3\xa9", {ch(130)}},        // é
    {"\xe2\x95\x94", {ch(201)}},    // ╔
    {"\xc2\xa0", {ch(255)}},        // no-break space
    {"\xe2\x82\xac", {}},           // € has no code page 437 glyph
    {"\xf0\x9f\x98\x80x", {ch('x')}},  // neither has an emoji
    {"\x82", {ch(130)}},            // a single-byte terminal's é
    {"\xc3(", {ch(0xc3), ch('(')}}, // not UTF-8: bytes as themselves
    {"\xed\xa0\x80", {ch(0xed), ch(0xa0), ch(0x80)}},  // a surrogate is not UTF-8
};

TEST(KeyDecoderTest, CharacterKeys) {
  expectDecodes(characterKeys);
  EXPECT_EQ(show(decodeAll(std::string_view("\0", 1))), show({ext(3)})) << "Ctrl+Space is the PC's Ctrl+2";
}

TEST(KeyDecoderTest, Xterm) {
  expectDecodes({
      {"\x1b[A", {ext(72)}},       {"\x1b[B", {ext(80)}},       {"\x1b[C", {ext(77)}},
      {"\x1b[D", {ext(75)}},       {"\x1b[H", {ext(71)}},       {"\x1b[F", {ext(79)}},
      {"\x1bOA", {ext(72)}},       {"\x1bOH", {ext(71)}},       {"\x1bOF", {ext(79)}},
      {"\x1bOP", {ext(59)}},       {"\x1bOQ", {ext(60)}},       {"\x1bOR", {ext(61)}},
      {"\x1bOS", {ext(62)}},       {"\x1b[15~", {ext(63)}},     {"\x1b[17~", {ext(64)}},
      {"\x1b[21~", {ext(68)}},     {"\x1b[23~", {ext(133)}},    {"\x1b[24~", {ext(134)}},
      {"\x1b[2~", {ext(82)}},      {"\x1b[3~", {ext(83)}},      {"\x1b[5~", {ext(73)}},
      {"\x1b[6~", {ext(81)}},
      {"\x1b[1;2P", {ext(84)}},    {"\x1b[1;5P", {ext(94)}},    {"\x1b[1;3P", {ext(104)}},
      {"\x1b[1;2S", {ext(87)}},    {"\x1b[15;2~", {ext(88)}},   {"\x1b[21;5~", {ext(103)}},
      {"\x1b[21;3~", {ext(113)}},  {"\x1b[23;2~", {ext(135)}},  {"\x1b[24;2~", {ext(136)}},
      {"\x1b[23;5~", {ext(137)}},  {"\x1b[24;5~", {ext(138)}},  {"\x1b[23;3~", {ext(139)}},
      {"\x1b[24;3~", {ext(140)}},
      {"\x1b[1;5D", {ext(115)}},   {"\x1b[1;5C", {ext(116)}},   {"\x1b[1;5F", {ext(117)}},
      {"\x1b[6;5~", {ext(118)}},   {"\x1b[1;5H", {ext(119)}},   {"\x1b[5;5~", {ext(132)}},
      {"\x1b[1;5A", {ext(141)}},   {"\x1b[1;5B", {ext(145)}},   {"\x1b[2;5~", {ext(146)}},
      {"\x1b[3;5~", {ext(147)}},
      {"\x1b[1;3H", {ext(151)}},   {"\x1b[1;3A", {ext(152)}},   {"\x1b[5;3~", {ext(153)}},
      {"\x1b[1;3D", {ext(155)}},   {"\x1b[1;3C", {ext(157)}},   {"\x1b[1;3F", {ext(159)}},
      {"\x1b[1;3B", {ext(160)}},   {"\x1b[6;3~", {ext(161)}},   {"\x1b[2;3~", {ext(162)}},
      {"\x1b[3;3~", {ext(163)}},
      {"\x1b[1;2A", {ext(72)}},    // Shift+Up is Up on a PC
      {"\x1b[1;6D", {ext(115)}},   // Ctrl+Shift: Ctrl wins
      {"\x1b[1;7D", {ext(115)}},   // Ctrl+Alt: Ctrl wins
      {"\x1b[1;8P", {ext(94)}},    // Ctrl+Alt+Shift
      {"\x1b[1;4A", {ext(152)}},   // Alt+Shift: Alt wins
      {"\x1b[1;9A", {ext(152)}},   // Meta counts as Alt
      {"\x1b[Z", {ext(15)}},       // Shift+Tab
      {"\x1bOM", {ch(13)}},        // keypad Enter
      {"\x1bOj\x1bOp\x1bOy", {ch('*'), ch('0'), ch('9')}},
      {"\x1b[1;5R", {ext(96)}},    // old xterm's Ctrl+F3, while no cursor report is expected
      // The longest sequence taken as a key is 33 bytes; one byte more is dropped whole.
      {"\x1b[0000000000000000000000000001;5A", {ext(141)}},
      {"\x1b[00000000000000000000000000001;5Ax", {ch('x')}},
      {"\x1bO000000000000000000000000000000P", {ext(59)}},
      {"\x1bO0000000000000000000000000000000Px", {ch('x')}},
  });
}

TEST(KeyDecoderTest, Vt220AndRxvt) {
  expectDecodes({
      {"\x1b[1~", {ext(71)}},  {"\x1b[4~", {ext(79)}},  {"\x1b[7~", {ext(71)}},  {"\x1b[8~", {ext(79)}},
      {"\x1b[11~", {ext(59)}}, {"\x1b[12~", {ext(60)}}, {"\x1b[13~", {ext(61)}}, {"\x1b[14~", {ext(62)}},
      // rxvt's Shift+F3 to Shift+F10 are the VT220's F13 to F20
      {"\x1b[25~", {ext(86)}}, {"\x1b[26~", {ext(87)}}, {"\x1b[28~", {ext(88)}}, {"\x1b[29~", {ext(89)}},
      {"\x1b[31~", {ext(90)}}, {"\x1b[32~", {ext(91)}}, {"\x1b[33~", {ext(92)}}, {"\x1b[34~", {ext(93)}},
      {"\x1b[23$", {ext(135)}}, {"\x1b[24$", {ext(136)}},  // Shift+F11, Shift+F12
      {"\x1b[11^", {ext(94)}}, {"\x1b[21^", {ext(103)}}, {"\x1b[23^", {ext(137)}}, {"\x1b[24^", {ext(138)}},
      {"\x1b[7^", {ext(119)}}, {"\x1b[8^", {ext(117)}}, {"\x1b[5^", {ext(132)}}, {"\x1b[6^", {ext(118)}},
      {"\x1b[2^", {ext(146)}}, {"\x1b[3^", {ext(147)}}, {"\x1b[7$", {ext(71)}}, {"\x1b[3@", {ext(147)}},
      {"\x1b[a", {ext(72)}}, {"\x1b[b", {ext(80)}}, {"\x1b[c", {ext(77)}}, {"\x1b[d", {ext(75)}},
      {"\x1bOa", {ext(141)}}, {"\x1bOb", {ext(145)}}, {"\x1bOc", {ext(116)}}, {"\x1bOd", {ext(115)}},
  });
}

// A VT220 in 8-bit mode: the C1 controls CSI and SS3 in one byte; inside a UTF-8 character the
// same bytes are part of the character.
TEST(KeyDecoderTest, EightBitControlsOfAVt220) {
  expectDecodes({
      {"\x9b" "A", {ext(72)}}, {"\x9b" "B", {ext(80)}}, {"\x9b" "6~", {ext(81)}}, {"\x9b" "21~", {ext(68)}},
      {"\x8fP", {ext(59)}}, {"x\x9b" "Dy", {ch('x'), ext(75), ch('y')}},
      {"\xe2\x95\x9b", {ch(190)}},  // U+255B, whose code page 437 code is 190
  });
}

TEST(KeyDecoderTest, LinuxConsoleAndTmux) {
  expectDecodes({
      {"\x1b[[A", {ext(59)}}, {"\x1b[[B", {ext(60)}}, {"\x1b[[C", {ext(61)}}, {"\x1b[[D", {ext(62)}},
      {"\x1b[[E", {ext(63)}}, {"\x1b[[Z", {}},        {"\x1b[1~", {ext(71)}}, {"\x1b[4~", {ext(79)}},
      {"\x1b[G", {}},  // keypad 5
      // tmux and screen: VT220 editing keys, application-mode cursor and keypad keys
      {"\x1bOH", {ext(71)}}, {"\x1bOF", {ext(79)}}, {"\x1bOD", {ext(75)}}, {"\x1bOM", {ch(13)}},
      {"\x1bO5P", {ext(94)}},  // an old form of Ctrl+F1
  });
}

TEST(KeyDecoderTest, AltWithCharacters) {
  expectDecodes({
      {"\x1bq", {ext(16)}},  {"\x1bP", {ext(25)}},  {"\x1b" "a", {ext(30)}}, {"\x1bL", {ext(38)}},
      {"\x1bz", {ext(44)}},  {"\x1bM", {ext(50)}},  {"\x1b" "1", {ext(120)}}, {"\x1b" "9", {ext(128)}},
      {"\x1b" "0", {ext(129)}}, {"\x1b-", {ext(130)}}, {"\x1b=", {ext(131)}}, {"\x1b\x7f", {ext(14)}},
      {"\x1b\r", {ext(28)}},
      {"\x1b!", {ch(27), ch('!')}},        // no Alt form: Esc, then the character
      {"\x1b\x1b", {ch(27), ch(27)}},
      {"\x1b\x1b" "a", {ch(27), ext(30)}},
      {"\x1b\x1b" "ab", {ch(27), ext(30), ch('b')}},  // ESC ESC before no sequence: Esc, then Alt+a
      {"\x1b\x1b[A", {ext(152)}},           // ESC before a sequence: the Alt form of the key
      {"\x1b\x1b[5~", {ext(153)}},
      {"\x1b\x1b[G", {ch(27)}},             // ... of a sequence that is no key: Esc alone
      {"\x1b[", {ext(26)}},                 // Alt+[ once nothing follows
      {"\x1bO", {ext(24)}},                 // Alt+O once nothing follows
      {"\x1bO\r", {ext(24), ch(13)}},
  });
}

// Scripted bytes carry no timing: an ESC there is Esc, and only a key's sequence joins it.
TEST(KeyDecoderTest, ScriptedEscapeIsEscOnItsOwn) {
  const KeyCase cases[] = {
      {"\x1b" "0", {ch(27), ch('0')}},
      {"\x1bq", {ch(27), ch('q')}},
      {"\x1b\r", {ch(27), ch(13)}},
      {"\x1b\x1b", {ch(27), ch(27)}},
      {"\x1b\x1b[A", {ch(27), ext(72)}},
      {"\x1bOP\x1b" "0", {ext(59), ch(27), ch('0')}},
      {"\x1b[15~", {ext(63)}},
  };
  for (const auto& keyCase : cases) {
    KeyDecoder decoder;
    decoder.readEscapes(KeyDecoder::Escapes::escOnTheirOwn);
    EXPECT_EQ(show(decodeAll(decoder, keyCase.bytes)), show(keyCase.keys))
        << "bytes " << testing::PrintToString(std::string(keyCase.bytes));
  }
}

TEST(KeyDecoderTest, LoneEscapeWaitsForTheFlush) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b").empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(show(decoder.flushPending()), show({ch(27)}));
  EXPECT_FALSE(decoder.pending());

  EXPECT_EQ(show(decoder.feed("x\x1b")), show({ch('x')}));
  EXPECT_EQ(show(decoder.feed("[A")), show({ext(72)})) << "the sequence completes in the later read";
  EXPECT_FALSE(decoder.pending());
}

// Over a slow link the rest of a key's sequence may come after ESC has already been given as Esc:
// within the late window it is still that key, never the letters and digits it is made of.
TEST(KeyDecoderTest, LateRestOfASequenceIsStillItsKey) {
  const struct {
    const char* name;
    std::vector<std::string> lateReads;  // each after the one before has timed out
    Keys keys;                           // after the Esc (and whatever else) the time-outs gave
  } cases[] = {
      {"F1", {"\x1b", "OP"}, {ch(27), ext(59)}},
      {"F10", {"\x1b", "[21~"}, {ch(27), ext(68)}},
      {"Down in two late pieces", {"\x1b", "[", "B"}, {ch(27), ext(80)}},
      {"PgDn after its start", {"\x1b[6", "~"}, {ext(81)}},
      {"then typing goes on", {"\x1b", "[Bx"}, {ch(27), ext(80), ch('x')}},
      {"a letter is no rest", {"\x1b", "x"}, {ch(27), ch('x')}},
      {"a new key starts afresh", {"\x1b", "\x1b[A"}, {ch(27), ext(72)}},
      {"a rest that never ends is dropped", {"\x1b", "[2"}, {ch(27)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    Keys keys;
    for (const std::string& bytes : c.lateReads) {
      for (Text& key : decoder.feed(bytes)) keys.push_back(std::move(key));
      for (Text& key : decoder.timeOut()) keys.push_back(std::move(key));
    }
    decoder.forgetLateStart();
    for (Text& key : decoder.feed("z")) keys.push_back(std::move(key));
    Keys expected = c.keys;
    expected.push_back(ch('z'));
    EXPECT_EQ(show(keys), show(expected));
  }
}

// A key's bytes may arrive in any pieces: every split gives the same keys.
TEST(KeyDecoderTest, SequencesSplitAcrossReads) {
  const std::vector<std::string> inputs = {
      "\x1b[21;5~", "\x1b[[C", "\x1bOP", "\x1b\x1b[A", "\x1b[23$", "\xe2\x95\x94", "a\x1b[1;3Db",
      "\x1b[200~x\x1b[A\x1b[201~", "\x1b[99;99~q",
      // overlong sequences, dropped by the same rules whether they come whole or in pieces
      "\x1b[" + std::string(40, '1') + "$a", "\x1b[" + std::string(40, '1') + " 1A", "\x1bO" + std::string(40, '1') + "Px",
  };
  for (const std::string& input : inputs) {
    const std::string whole = show(decodeAll(input));
    for (std::size_t split = 1; split < input.size(); ++split) {
      KeyDecoder decoder;
      Keys keys = decoder.feed(input.substr(0, split));
      for (Text& key : decodeAll(decoder, input.substr(split))) keys.push_back(std::move(key));
      EXPECT_EQ(show(keys), whole) << testing::PrintToString(input) << " split at " << split;
    }
    KeyDecoder bytewise;
    Keys keys;
    for (char c : input) {
      for (Text& key : bytewise.feed(std::string(1, c))) keys.push_back(std::move(key));
    }
    for (Text& key : bytewise.flushPending()) keys.push_back(std::move(key));
    EXPECT_EQ(show(keys), whole) << testing::PrintToString(input) << " byte by byte";
  }
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  expectDecodes({
      {"\x1b[99~x", {ch('x')}},
      {"\x1b[?1;2cx", {ch('x')}},          // a device attributes answer
      {"\x1b[12;40Rx", {ch('x')}},         // a late cursor report
      {"\x1b[1:2Ax", {ch('x')}},
      {"\x1b[1 qx", {ch('x')}},            // intermediate bytes
      {"\x1bOzx", {ch('x')}},
      {"\x1b[201~x", {ch('x')}},           // a paste end without a start
      {"\x1b[1;5", {}},                    // broken off at the end
      {"\x1b[1\x1b[A", {ext(72)}},         // broken off by the next sequence
      {"\x1b[1\rx", {ch(13), ch('x')}},
  });
  const std::string overlong = "\x1b[" + std::string(1000, '1') + "~x";
  EXPECT_EQ(show(decodeAll(overlong)), show({ch('x')}));
  KeyDecoder decoder;
  Keys keys;
  for (char c : overlong) {
    for (Text& key : decoder.feed(std::string(1, c))) keys.push_back(std::move(key));
  }
  EXPECT_EQ(show(keys), show({ch('x')})) << "an overlong sequence fed byte by byte";
}

TEST(KeyDecoderTest, CursorReportOnlyWhileExpected) {
  KeyDecoder decoder;
  decoder.expectCursorReport();
  EXPECT_EQ(show(decoder.feed("a\x1b[1;5Rb")), show({ch('a'), ch('b')})) << "keys around the report stay";
  EXPECT_EQ(decoder.takeCursorReport(), std::make_pair(1, 5));
  EXPECT_EQ(decoder.takeCursorReport(), std::nullopt);

  EXPECT_EQ(show(decoder.feed("\x1b[1;5R")), show({ext(96)})) << "once answered, it is Ctrl+F3 again";
  EXPECT_EQ(decoder.takeCursorReport(), std::nullopt);

  decoder.expectCursorReport();
  EXPECT_TRUE(decoder.feed("\x1b[24;").empty());
  EXPECT_TRUE(decoder.feed("80R").empty());
  EXPECT_EQ(decoder.takeCursorReport(), std::make_pair(24, 80));
}

TEST(KeyDecoderTest, BracketedPasteGivesPlainKeys) {
  expectDecodes({
      {"\x1b[200~3\n\x1b[A\x1bq\x1b[201~\x1b[A", {ch('3'), ch(13), ch(27), ch('['), ch('A'), ch(27), ch('q'), ext(72)}},
      {"\x1b[200~\x1b[20x\x1b[201~", {ch(27), ch('['), ch('2'), ch('0'), ch('x')}},
  });
  KeyDecoder decoder;
  EXPECT_EQ(show(decoder.feed("\x1b[200~ab\x1b[20")), show({ch('a'), ch('b')}));
  EXPECT_EQ(show(decoder.feed("1~c")), show({ch('c')})) << "the end marker split across reads";
}

}  // namespace
}  // namespace console
