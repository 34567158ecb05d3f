#include "screen/screen.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace zym {
namespace {

// The message buffer holds kMessageLength characters. A longer text is cut
// there, but keeps its closing line break, so the next message still starts
// on a line of its own.
std::string format_message(const char* format, va_list args) {
  char buffer[Screen::kMessageLength + 1];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) <= Screen::kMessageLength) return std::string(buffer, static_cast<size_t>(n));
  std::string text(buffer, Screen::kMessageLength);
  std::vector<char> whole(static_cast<size_t>(n) + 1);
  std::vsnprintf(whole.data(), whole.size(), format, args);
  if (whole[static_cast<size_t>(n) - 1] == '\r') text.back() = '\r';
  return text;
}

}  // namespace

Screen::Screen(Console& console, std::function<int64_t()> now_ms) : console_mode_(console, std::move(now_ms)) {}

void Screen::init() { full_screen_ = true; }

void Screen::start(bool full_screen) { full_screen_ = full_screen; }

int Screen::printf(int force, int window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(force, window, format, args);
  va_end(args);
  return n;
}

int Screen::vprintf(int /*force*/, int window, const char* format, va_list args) {
  std::string text = format_message(format, args);
  if (window != window::kActivity) return 0;
  return write_window(window, text);
}

int Screen::write_window(int /*window*/, const std::string& text) { return console_mode_.write(text); }

void Screen::history_line(const char* /*format*/, ...) {
  // Shown only by the full-screen display.
}

void Screen::show_clock(const char* time_text) { console_mode_.show_clock(time_text); }

void Screen::rewind_line() { console_mode_.rewind_line(); }

void Screen::redraw() {}
void Screen::child_begin() {}
void Screen::child_end() {}
void Screen::stop() {}

}  // namespace zym
