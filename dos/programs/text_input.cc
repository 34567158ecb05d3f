#include "dos/programs/text_input.h"

namespace dos::programs {
namespace {
constexpr char kCtrlZ = 0x1A;
}

bool TextInput::read(std::string& out) {
  std::string piece;
  while (!ended_ && piece.empty()) {
    Result<size_t> n = file_.read(chunk_);
    const std::string_view bytes(reinterpret_cast<const char*>(chunk_.data()), n.ok() ? *n : 0);
    if (!n.ok()) error_ = n.error();
    if (bytes.empty()) {
      ended_ = true;
      if (host_text_) encoder_.finish(piece);
    } else if (host_text_) {
      encoder_.feed(bytes, piece);
    } else {
      piece.assign(bytes);
    }
    if (const size_t z = piece.find(kCtrlZ); z != std::string::npos) {
      piece.resize(z);
      ended_ = true;
    }
  }
  out += piece;
  return !piece.empty();
}

std::optional<TextLine> TextInput::next_line(size_t limit) {
  for (;;) {
    const size_t lf = pending_.find('\n', at_);
    if (lf != std::string::npos) {
      const size_t end = lf > at_ && pending_[lf - 1] == '\r' ? lf - 1 : lf;
      if (end - at_ <= limit) {
        TextLine line{pending_.substr(at_, end - at_), true};
        at_ = lf + 1;
        return line;
      }
    }
    const size_t available = (lf == std::string::npos ? pending_.size() : lf) - at_;
    // A line that a read error cut short is not taken for a whole one.
    if (lf == std::string::npos && error_ != Error::none) return std::nullopt;
    if (available >= limit || (ended_ && available > 0)) {
      TextLine line{pending_.substr(at_, std::min(available, limit)), false};
      at_ += line.text.size();
      return line;
    }
    // Taken lines are dropped before the buffer grows.
    pending_.erase(0, at_);
    at_ = 0;
    if (!read(pending_) && pending_.empty()) return std::nullopt;
  }
}

}  // namespace dos::programs
