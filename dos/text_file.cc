#include "dos/text_file.h"

namespace dos {
namespace {
constexpr int kCtrlZ = 0x1A;
}

int TextReader::peek_raw() {
  if (ended_) return -1;
  if (at_ == filled_) {
    Result<size_t> n = file_.read(buffer_);
    if (!n.ok() || *n == 0) {
      ended_ = true;
      return -1;
    }
    at_ = 0;
    filled_ = *n;
  }
  int c = buffer_[at_];
  if (c == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return c;
}

int TextReader::next() {
  int c = peek_raw();
  if (c < 0) return c;
  ++at_;
  if (c == '\r' && peek_raw() == '\n') {
    ++at_;
    return '\n';
  }
  return c;
}

std::optional<std::string> TextReader::read_line(size_t limit) {
  std::string line;
  while (line.size() < limit) {
    int c = next();
    if (c < 0) break;
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (line.empty() && limit > 0) return std::nullopt;
  return line;
}

void TextWriter::write(std::string_view text) {
  for (char c : text) {
    if (c == '\n') pending_ += '\r';
    pending_ += c;
  }
}

Error TextWriter::flush() {
  if (pending_.empty()) return Error::none;
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
  Result<size_t> n = file_.write(bytes);
  pending_.clear();
  if (!n.ok()) return n.error();
  return *n == bytes.size() ? Error::none : Error::no_space;
}

Error TextWriter::close() {
  if (!file_.is_open()) return Error::none;
  Error flushed = flush();
  Error closed = file_.close();
  return flushed != Error::none ? flushed : closed;
}

}  // namespace dos
