// Host program output made into DOS text: LF to CR LF, UTF-8 to code page
// 437 where the character has a glyph there, '?' for what has none.
#pragma once

#include <string>
#include <string_view>

#include "dos/cp437.h"

namespace dos::shell {

// Converts a stream in pieces: a UTF-8 sequence or a CR LF split between two
// pieces comes out as if it had come in one.
class DosTextEncoder {
 public:
  // Appends the DOS text of `bytes` to `out`.
  void feed(std::string_view bytes, std::string& out);
  // What an unfinished sequence at the end of the stream becomes.
  void finish(std::string& out);

 private:
  void put(std::string_view decoded, std::string& out);
  Utf8Decoder decoder_;
  std::string decoded_;
  bool after_cr_ = false;
};

// The whole of `text` at once.
std::string dos_text(std::string_view text);

}  // namespace dos::shell
