#include "screen/screen.h"

#include <cstdio>
#include <utility>

namespace zym {
namespace {

std::string format_message(const char* format, va_list args) {
  char buffer[Screen::kMessageLength + 1];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return {};
  return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), Screen::kMessageLength));
}

// Carriage return is the line break of messages; the console shows it as
// CR LF.
std::string console_text(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (c == '\r') out += '\n';
  }
  return out;
}

}  // namespace

Screen::Screen(Console& console, std::function<int64_t()> now_ms)
    : console_(console), now_ms_(std::move(now_ms)) {}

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

int Screen::write_window(int /*window*/, const std::string& text) {
  if (text.empty()) return 0;
  if (rewriting_ && !console_.is_terminal()) {
    size_t end = text.find('\r');
    if (end == std::string::npos) {
      // A progress figure: shown now if a second has passed, else held.
      pending_progress_ = text;
      int64_t now = now_ms_();
      if (now - last_progress_ms_ >= 1000) {
        last_progress_ms_ = now;
        flush_progress();
      }
      return static_cast<int>(text.size());
    }
    flush_progress();  // the final figures
    rewriting_ = false;
    emit("  " + text);
    return static_cast<int>(text.size());
  }
  flush_progress();
  rewriting_ = false;
  emit(text);
  return static_cast<int>(text.size());
}

void Screen::flush_progress() {
  if (pending_progress_.empty()) return;
  emit("  " + std::exchange(pending_progress_, {}) + "\r");
}

void Screen::emit(const std::string& text) { console_.write(console_text(text)); }

void Screen::history_line(const char* /*format*/, ...) {
  // Shown only by the full-screen display.
}

void Screen::show_clock(const char* time_text) {
  flush_progress();
  rewriting_ = false;
  console_.show_clock(time_text);
}

void Screen::rewind_line() {
  if (console_.is_terminal()) {
    // Column 2 of the row: the first text column of the activity window.
    console_.write("\r  ");
    return;
  }
  rewriting_ = true;
}

void Screen::redraw() {}
void Screen::child_begin() {}
void Screen::child_end() {}
void Screen::stop() {}

}  // namespace zym
