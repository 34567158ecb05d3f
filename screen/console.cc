#include "screen/console.h"

#include "dos/cp437.h"

namespace zymlan::screen {

void Console::write(std::string_view text) {
  if (text.empty()) return;
  shown_clock_.clear();
  // Messages carry DOS text (a request's note, a file name from the board):
  // the upper half of code page 437 goes out as the UTF-8 of its glyphs, as
  // the full screen shows them. Not a terminal: carriage returns go; the
  // line feeds after them stay.
  const bool terminal = is_terminal();
  std::string lines;
  lines.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x80) {
      dos::append_utf8(dos::cp437_glyph(byte), lines);
    } else if (terminal || c != '\r') {
      lines += c;
    }
  }
  if (lines.empty()) return;
  put(lines);
  line_open_ = lines.back() != '\n';
}

void Console::end_line() {
  if (!is_terminal() || !line_open_) return;
  put("\r\n");
  line_open_ = false;
}

void Console::show_clock(std::string_view time_text) {
  if (!is_terminal() || time_text == shown_clock_) return;
  std::string text;
  text.reserve(time_text.size() + 2);
  text += '\r';
  text += time_text;
  text += '\r';
  put(text);
  shown_clock_ = time_text;
  line_open_ = true;
}

StdoutConsole::StdoutConsole(dos::Machine& machine) : machine_(machine), terminal_(machine.output_is_terminal()) {}

StdoutConsole::~StdoutConsole() { end_line(); }

// A failed write to standard output is ignored: the service goes on.
void StdoutConsole::put(std::string_view text) { machine_.write_output(text); }

}  // namespace zymlan::screen
