#include "dos/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437Test, EveryPrintableByteComesBackFromItsGlyph) {
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;  // the house glyph stands for DEL
    std::string utf8;
    dos::append_utf8(dos::cp437_glyph(static_cast<uint8_t>(byte)), utf8);
    dos::Utf8Decoder decoder;
    std::string back;
    decoder.feed(utf8, back);
    decoder.finish(back);
    EXPECT_EQ(back, std::string(1, static_cast<char>(byte))) << std::hex << byte;
  }
}

TEST(Cp437Test, ControlBytesShowGlyphsButGlyphsNeverBecomeControls) {
  EXPECT_EQ(dos::cp437_glyph(0x00), 0x0020u);
  EXPECT_EQ(dos::cp437_glyph(0x01), 0x263Au);  // smiling face
  EXPECT_EQ(dos::cp437_glyph(0x10), 0x25BAu);  // the history line's triangle
  EXPECT_EQ(dos::cp437_glyph(0x1B), 0x2190u);  // ESC: an arrow
  EXPECT_EQ(dos::cp437_glyph(0xCD), 0x2550u);
  EXPECT_FALSE(dos::cp437_of(0x2022).has_value());  // bullet, 07h: would ring
  EXPECT_FALSE(dos::cp437_of(0x25BA).has_value());
  EXPECT_EQ(dos::cp437_of('\x1B'), 0x1B);
}

}  // namespace
