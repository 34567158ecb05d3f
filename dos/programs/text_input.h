// The text a filter reads (standard input or a file) as DOS text: its bytes
// up to the first Ctrl-Z. What comes from a terminal, pipe or socket is the
// host's text (UTF-8, LF) and is made DOS text first, as the interpreter
// makes a host program's output.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "dos/error.h"
#include "dos/file.h"
#include "dos/shell/dos_text.h"

namespace dos::programs {

struct TextLine {
  std::string text;    // without its LF or CR LF
  bool ended = false;  // a line feed ended it (the last line may lack one)
};

class TextInput {
 public:
  TextInput(File file, bool host_text) : file_(std::move(file)), host_text_(host_text) {}

  // Appends the next piece of text to `out`; false at the end of the text
  // (end of file, Ctrl-Z or a read error), with nothing appended.
  bool read(std::string& out);
  // The next line; nothing at the end of the text. A line longer than
  // `limit` comes as pieces of that length, not ended; the part of a line
  // before a read error does not come.
  std::optional<TextLine> next_line(size_t limit);

  // Error::none, or the read error that ended the text early.
  Error error() const { return error_; }

 private:
  File file_;
  bool host_text_ = false;
  shell::DosTextEncoder encoder_;
  std::array<uint8_t, 16384> chunk_{};
  bool ended_ = false;
  Error error_ = Error::none;
  std::string pending_;  // read, not yet taken as lines
  size_t at_ = 0;        // where the next line starts in `pending_`
};

}  // namespace dos::programs
