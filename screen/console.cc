#include "screen/console.h"

#include "dos/cp437.h"
#include "dos/host/service_manager.h"

namespace zymlan::screen {
namespace {

// Outside text never drives the terminal: every byte shows as the glyph
// the full screen shows for it, the control bytes of code page 437 (ESC as
// an arrow, BEL as a dot) included, but the line ends and the tab, which
// only space the text.
bool shown_as_glyph(uint8_t byte) {
  return byte >= 0x80 || byte == 0x7F || (byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t');
}

// The prefix by which the journal reads a line's priority (syslog's levels).
const char* journal_prefix(Priority priority) {
  switch (priority) {
    case Priority::error:
      return "<3>";
    case Priority::warning:
      return "<4>";
    case Priority::info:
      break;
  }
  return "";
}

}  // namespace

std::string Console::host_text(std::string_view text) const {
  // Messages carry DOS text (a request's note, a file name from the board):
  // code page 437 goes out as the UTF-8 of its glyphs, as the full screen
  // shows them. Not a terminal: carriage returns go; the line feeds after
  // them stay.
  const bool terminal = is_terminal();
  std::string lines;
  lines.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (shown_as_glyph(byte)) {
      dos::append_utf8(dos::cp437_glyph(byte), lines);
    } else if (terminal || c != '\r') {
      lines += c;
    }
  }
  return lines;
}

void Console::write(std::string_view text) {
  const std::string lines = host_text(text);
  if (lines.empty()) return;
  shown_clock_.clear();
  pending_blanks_.clear();
  put(lines);
  line_open_ = lines.back() != '\n';
}

void Console::write_message(std::string_view text, Priority priority) {
  if (is_terminal()) {
    write(text);
    return;
  }
  // A line's leading blanks wait for its first other character: a line
  // that ends first held blanks only and is left out.
  const std::string lines = host_text(text);
  std::string out;
  out.reserve(lines.size() + 4);
  for (char c : lines) {
    if (c == '\n') {
      if (line_open_) out += '\n';
      line_open_ = false;
      pending_blanks_.clear();
    } else if (!line_open_ && (c == ' ' || c == '\t')) {
      pending_blanks_ += c;
    } else {
      if (!line_open_) {
        if (is_journal()) {
          // A line of outside text (a program's) that begins as a prefix
          // would gets the plain one, so the journal reads it as text.
          const char* prefix = journal_prefix(priority);
          if (*prefix == '\0' && c == '<' && pending_blanks_.empty()) prefix = "<6>";
          out += prefix;
        }
        out += pending_blanks_;
        pending_blanks_.clear();
        line_open_ = true;
      }
      out += c;
    }
  }
  if (!out.empty()) put(out);
}

void Console::write_error(std::string_view line) {
  std::string text = is_journal() ? journal_prefix(Priority::error) : "";
  text += line;
  text += '\n';
  put_error(text);
}

void Console::end_line() {
  if (!line_open_) return;
  put(is_terminal() ? "\r\n" : "\n");
  line_open_ = false;
}

void Console::show_clock(std::string_view time_text) {
  if (!is_terminal()) {
    end_line();
    return;
  }
  if (time_text == shown_clock_) return;
  std::string text;
  text.reserve(time_text.size() + 2);
  text += '\r';
  text += time_text;
  text += '\r';
  put(text);
  shown_clock_ = time_text;
  line_open_ = true;
}

StdoutConsole::StdoutConsole(dos::Machine& machine)
    : machine_(machine),
      terminal_(machine.output_is_terminal()),
      journal_(!terminal_ && dos::host::output_is_journal()) {}

StdoutConsole::~StdoutConsole() { end_line(); }

// A failed write is ignored: the service goes on.
void StdoutConsole::put(std::string_view text) { machine_.write_output(text); }

void StdoutConsole::put_error(std::string_view text) { machine_.write_error(text); }

}  // namespace zymlan::screen
