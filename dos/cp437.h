// Code page 437, the PC's character set: the Unicode glyph of every byte, the
// byte of a Unicode character, and UTF-8 text turned into its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The glyph that the PC display shows for `byte`, the control range
// included (01h is a smiling face, 0Dh a note); 00h shows as a blank.
uint32_t cp437_glyph(uint8_t byte);

// The byte of a Unicode character: ASCII as it is (controls included), the
// upper half (80h..FFh) by its glyphs, and a few look-alikes. Nothing for
// the glyphs of the control range: as bytes they would act as controls.
std::optional<uint8_t> cp437_of(uint32_t code_point);

// UTF-8 into code page 437 bytes, '?' for a character without a byte and for
// each broken or overlong sequence. Fed in pieces, a sequence split between
// two pieces comes out as if it had come in one.
class Utf8Decoder {
 public:
  // Appends the bytes of `text` to `out`.
  void feed(std::string_view text, std::string& out);
  // What an unfinished sequence at the end of the stream becomes.
  void finish(std::string& out);

 private:
  uint32_t code_point_ = 0;
  int pending_ = 0;  // continuation bytes still expected
  int length_ = 0;   // bytes of the sequence so far
};

// Appends the UTF-8 form of `code_point` to `out`.
void append_utf8(uint32_t code_point, std::string& out);

}  // namespace dos
