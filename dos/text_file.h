// DOS text-mode streams over a file: reading turns CR LF into LF and stops at
// Ctrl-Z; writing turns LF into CR LF.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "dos/file.h"

namespace dos {

class TextReader {
 public:
  explicit TextReader(File file) : file_(std::move(file)) {}

  // As fgets with a buffer of limit + 1: up to `limit` characters, ending
  // after the first line feed if one comes first. Nothing at the end of the
  // text (end of file, Ctrl-Z or a read error).
  std::optional<std::string> read_line(size_t limit);

  File& file() { return file_; }

 private:
  // The next translated character, or -1 at the end of the text.
  int next();
  int peek_raw();

  File file_;
  std::array<uint8_t, 4096> buffer_{};
  size_t at_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
};

class TextWriter {
 public:
  explicit TextWriter(File file) : file_(std::move(file)) {}
  ~TextWriter() { close(); }
  TextWriter(TextWriter&&) = default;

  void write(std::string_view text);
  // Writes what is pending in one write. A short write is reported as a
  // full disk.
  Error flush();
  // Flushes and closes; the first error of either.
  Error close();

  File& file() { return file_; }

 private:
  File file_;
  std::string pending_;
};

}  // namespace dos
