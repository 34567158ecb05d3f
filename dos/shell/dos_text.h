// Host program output made into DOS text: LF to CR LF, UTF-8 to code page
// 437 where the character has a glyph there, '?' for what has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos::shell {

// The code page 437 byte (80h..FFh) of a Unicode character, if it has one.
std::optional<uint8_t> cp437_of(uint32_t code_point);

// Converts a stream in pieces: a UTF-8 sequence or a CR LF split between two
// pieces comes out as if it had come in one.
class DosTextEncoder {
 public:
  // Appends the DOS text of `bytes` to `out`.
  void feed(std::string_view bytes, std::string& out);
  // What an unfinished sequence at the end of the stream becomes.
  void finish(std::string& out);

 private:
  void put(char c, std::string& out);
  uint32_t code_point_ = 0;
  int pending_ = 0;   // continuation bytes still expected
  int length_ = 0;    // bytes of the sequence so far
  bool after_cr_ = false;
};

// The whole of `text` at once.
std::string dos_text(std::string_view text);

}  // namespace dos::shell
