#include "screen/console.h"

#include <unistd.h>

#include <cerrno>

namespace zym {

void Console::write(std::string_view text) {
  if (text.empty()) return;
  shown_clock_.clear();
  if (is_terminal()) {
    put(text);
    return;
  }
  // Not a terminal: carriage returns go; the line feeds after them stay.
  std::string lines;
  lines.reserve(text.size());
  for (char c : text) {
    if (c != '\r') lines += c;
  }
  if (!lines.empty()) put(lines);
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
}

StdoutConsole::StdoutConsole() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

void StdoutConsole::put(std::string_view text) {
  // A failed write to standard output is ignored: the service goes on.
  while (!text.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace zym
