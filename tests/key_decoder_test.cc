/*
 * Checks how raw terminal bytes become 16-bit BIOS key codes in a decoder driven by a table of
 * byte sequences. Feeding returns the keys that are already certain and holds back an unfinished
 * start, and flushing settles what is still held. The tests vary how the bytes are split and which
 * table is used, from the built-in fallback to a terminfo entry.
 */
#include "dos/bios/key_decoder.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/bios/terminfo_keys.h"

namespace {

using dos::bios::KeyDecoder;
using dos::bios::KeySequence;
namespace key = dos::bios::key;
using Codes = std::vector<std::uint16_t>;

// Feeds each chunk in turn, then flushes, and returns every key decoded.
Codes decode(KeyDecoder& decoder, const std::vector<std::string>& chunks) {
  Codes all;
  for (const std::string& chunk : chunks) {
    Codes keys = decoder.feed(chunk);
    all.insert(all.end(), keys.begin(), keys.end());
  }
  // Without the flush a trailing ESC would stay held and its key would be missing from the result.
  Codes rest = decoder.flush();
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

TEST(KeyDecoderTest, BytesBecomeBiosKeyCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    Codes keys;
  };
  // A plain key has its scan code in the high byte and its character in the low one: 0x1E61 is
  // scan code 1Eh with 'a', 61h. An unknown sequence is dropped up to its final byte, so in ESC
  // [1;5Px the P ends it and x still types 0x2D78. A broken UTF-8 character loses only its own
  // bytes: after C3h the q is no continuation byte, so it counts as a key.
  const Case cases[] = {
      {"F1 xterm", {"\x1bOP"}, {key::f1}},
      {"F1 vt220", {"\x1b[11~"}, {key::f1}},
      {"F1 linux console", {"\x1b[[A"}, {key::f1}},
      {"F3 xterm", {"\x1bOR"}, {key::f3}},
      {"F3 vt220", {"\x1b[13~"}, {key::f3}},
      {"F10", {"\x1b[21~"}, {key::f10}},
      {"arrows normal mode", {"\x1b[A\x1b[B\x1b[D\x1b[C"},
       {key::up, key::down, key::left, key::right}},
      {"arrows application mode", {"\x1bOA\x1bOB\x1bOD\x1bOC"},
       {key::up, key::down, key::left, key::right}},
      {"editing keys", {"\x1b[H\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
       {key::home, key::end, key::insert, key::del, key::page_up, key::page_down}},
      {"plain characters", {"a?Z 1"}, {0x1E61, 0x353F, 0x2C5A, 0x3920, 0x0231}},
      {"Enter Tab Backspace", {"\r\t\x7f\b"}, {key::enter, key::tab, key::backspace, key::backspace}},
      {"Ctrl-C", {"\x03"}, {key::ctrl_c}},
      {"lone ESC", {"\x1b"}, {key::escape}},
      {"two ESCs", {"\x1b\x1b"}, {key::escape, key::escape}},
      {"ESC before a letter", {"\x1bx"}, {key::escape, 0x2D78}},
      {"keys around a sequence", {"q\x1bOPq"}, {0x1071, key::f1, 0x1071}},
      {"sequence split after ESC", {"\x1b", "OR"}, {key::f3}},
      {"sequence split inside", {"\x1b[1", "3~"}, {key::f3}},
      {"unknown sequence dropped", {"\x1b[1;5Px"}, {0x2D78}},
      {"unknown tilde sequence dropped", {"\x1b[99~"}, {}},
      {"terminal report types no '?'", {"\x1b[?1;2c"}, {}},
      {"incomplete sequence at the end dropped", {"\x1b[1"}, {}},
      {"UTF-8 character dropped", {"\xc3\xa9", "a"}, {0x1E61}},
      {"UTF-8 character split", {"\xe2\x94", "\x80", "a"}, {0x1E61}},
      {"broken UTF-8 keeps the next key", {"\xc3q"}, {0x1071}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(dos::bios::fallback_sequences());
    EXPECT_EQ(decode(decoder, c.chunks), c.keys) << c.name;
    // Nothing may stay held after a flush, even where the input ended inside a sequence.
    EXPECT_EQ(decoder.pending(), 0u) << c.name;
  }
}

TEST(KeyDecoderTest, StartOfSequenceIsHeldUntilCompleteOrFlushed) {
  KeyDecoder decoder(dos::bios::fallback_sequences());
  // ESC alone may be the Escape key or the start of a sequence, so no key is reported yet.
  EXPECT_EQ(decoder.feed("\x1b"), Codes{});
  EXPECT_EQ(decoder.pending(), 1u);
  EXPECT_EQ(decoder.feed("["), Codes{});
  EXPECT_EQ(decoder.feed("1"), Codes{});
  // These bytes complete ESC [11~, which is F1, and the a behind it must come out of the same
  // call.
  EXPECT_EQ(decoder.feed("1~a"), (Codes{key::f1, 0x1E61}));
  EXPECT_EQ(decoder.pending(), 0u);

  EXPECT_EQ(decoder.feed("\x1b"), Codes{});
  // Flushing says that no more bytes belong to this ESC, which turns it into the Escape key.
  EXPECT_EQ(decoder.flush(), Codes{key::escape});
  EXPECT_EQ(decoder.pending(), 0u);
}

TEST(KeyDecoderTest, TableDecidesWhatASequenceMeans) {
  // A terminal whose F1 sends what another terminal's F3 sends, and one key
  // without ESC; the first entry for the same bytes wins.
  KeyDecoder decoder({{"\x1bOR", key::f1}, {"\x1bOR", key::f3}, {"\x08", key::del}});
  EXPECT_EQ(decode(decoder, {"\x1bOR"}), Codes{key::f1});
  // Byte 08h would otherwise be Backspace, so the table has to be consulted before the plain
  // characters.
  EXPECT_EQ(decode(decoder, {"\x08"}), Codes{key::del});
  // Not in this table, so dropped rather than typed as characters.
  EXPECT_EQ(decode(decoder, {"\x1bOP\x1b[A"}), Codes{});
}

TEST(KeyDecoderTest, NoAsciiByteGivesTheCtrlBreakCode) {
  // Code 0 stands for Ctrl-Break, so no typed byte may produce it. For byte 0 the low half is 0 as
  // well, which means its scan code half must not be.
  for (int byte = 0; byte < 0x80; ++byte) {
    std::uint16_t code = dos::bios::ascii_key_code(static_cast<unsigned char>(byte));
    EXPECT_NE(code, 0) << byte;
    // 7Fh is the exception because it is reported as Backspace, whose character is 08h.
    if (byte != 0x7F) {
      EXPECT_EQ(code & 0xFF, byte) << byte;
    }
  }
}

TEST(TerminfoKeysTest, TerminalEntryComesBeforeTheFallback) {
  const auto fallback = dos::bios::fallback_sequences();
  const auto xterm = dos::bios::terminal_sequences("xterm");
  // Equal sizes mean terminfo added nothing to the fallback, so there is no order to test.
  if (xterm.size() == fallback.size()) GTEST_SKIP() << "no xterm entry in terminfo";
  ASSERT_GT(xterm.size(), fallback.size());
  EXPECT_EQ(xterm.front().bytes, "\x1bOP");  // kf1
  EXPECT_EQ(xterm.front().code, key::f1);
  KeyDecoder decoder(xterm);
  // Both spellings of F3 must decode, since the fallback sequences stay in the table behind the
  // terminal's own.
  EXPECT_EQ(decode(decoder, {"\x1bOR\x1b[13~"}), (Codes{key::f3, key::f3}));

  const auto unknown = dos::bios::terminal_sequences("no-such-terminal-type");
  ASSERT_EQ(unknown.size(), fallback.size());
  EXPECT_EQ(unknown.front().bytes, fallback.front().bytes);
}

}  // namespace
