#include "dos/shell/dos_text.h"

namespace dos::shell {

void DosTextEncoder::put(std::string_view decoded, std::string& out) {
  for (char c : decoded) {
    if (c == '\n' && !after_cr_) out += '\r';
    after_cr_ = c == '\r';
    out += c;
  }
}

void DosTextEncoder::feed(std::string_view bytes, std::string& out) {
  decoded_.clear();
  decoder_.feed(bytes, decoded_);
  put(decoded_, out);
}

void DosTextEncoder::finish(std::string& out) {
  decoded_.clear();
  decoder_.finish(decoded_);
  put(decoded_, out);
}

std::string dos_text(std::string_view text) {
  DosTextEncoder encoder;
  std::string out;
  encoder.feed(text, out);
  encoder.finish(out);
  return out;
}

}  // namespace dos::shell
