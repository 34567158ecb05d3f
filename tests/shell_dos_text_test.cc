#include "dos/shell/dos_text.h"

#include <gtest/gtest.h>

namespace {

using dos::shell::DosTextEncoder;
using dos::shell::dos_text;

TEST(DosTextTest, Utf8BecomesCodePage437) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain\n", "plain\r\n"},
      {"dos\r\n", "dos\r\n"},
      {"\r\r\n\n", "\r\r\n\r\n"},
      {"\xC3\xA9\xC3\x9C\xE2\x95\x90\xCF\x80", "\x82\x9A\xCD\xE3"},  // é Ü ═ π
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", "? ?"},                      // € and an emoji: no glyph
      {"\xC0\xA9 \xE0\x80\xA9", "? ?"},                              // overlong forms
      {"\xC3(\x80\xFF", "?(??"},                                     // broken and stray bytes
      {"end\xE2\x94", "end?"},                                       // cut off at the end
  };
  for (const Case& c : cases) EXPECT_EQ(dos_text(c.in), c.out) << c.in;
}

TEST(DosTextTest, PiecesGiveWhatTheWholeGives) {
  const std::string text = "a\r\nb\n\xC3\xA9\xE2\x95\x90\r\n\xF0\x9F\x98\x80z\n";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    DosTextEncoder encoder;
    std::string out;
    encoder.feed(std::string_view(text).substr(0, cut), out);
    encoder.feed(std::string_view(text).substr(cut), out);
    encoder.finish(out);
    EXPECT_EQ(out, dos_text(text)) << "cut at " << cut;
  }
}

}  // namespace
