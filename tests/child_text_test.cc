// A child's output in console mode, as window 0 shows it on the full screen.
#include "screen/child_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ChildTextTest, LineEndsTabsAndCarriageReturnsAsWindowZeroHasThem) {
  struct Case {
    std::vector<std::string> pieces;  // the output as it comes
    std::string shown;
  };
  const Case cases[] = {
      // The pseudo-terminal's CR LF ends a line once.
      {{"one\r\ntwo\r\n"}, "one\r\ntwo\r\n"},
      {{"a\tb\n"}, "a       b\r\n"},
      {{"12345678\tX"}, "12345678        X"},
      // The columns count on across pieces and start again at each line.
      {{"abc", "\tX\r\n", "\tY"}, "abc     X\r\n        Y"},
      // A counter's states follow each other on one line.
      {{"\r10%\r20%"}, "10%20%"},
      // Other control bytes stay, for the console to show as glyphs.
      {{"\x1B[31m\x07"}, "\x1B[31m\x07"},
  };
  for (const Case& c : cases) {
    zymlan::screen::ChildText text;
    std::string shown;
    for (const std::string& piece : c.pieces) shown += text.convert(piece);
    EXPECT_EQ(shown, c.shown) << c.pieces.front();
  }
}

TEST(ChildTextTest, ANewChildStartsAtTheLeft) {
  zymlan::screen::ChildText text;
  text.convert("abc");
  text.reset();
  EXPECT_EQ(text.convert("\tX"), "        X");
}

}  // namespace
