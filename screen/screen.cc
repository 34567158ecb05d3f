#include "screen/screen.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace zymlan::screen {
namespace {

// The message buffer holds kMessageLength characters. A longer text is cut
// there, but keeps its closing line break, so the next message still starts
// on a line of its own.
__attribute__((format(printf, 1, 0))) std::string format_message(const char* format, va_list args) {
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

Screen::Screen(dos::Machine& machine, Console& console, std::function<int64_t()> now_ms)
    : machine_(machine),
      console_(console),
      console_mode_(console, std::move(now_ms)),
      video_(machine),
      windows_(video_),
      confinement_(machine) {}

void Screen::init(std::string program_name, std::string heading) {
  full_screen_ = true;
  video_.display_detect();
  windows_.set_heading(std::move(program_name), std::move(heading));
}

bool Screen::output_is_terminal() const { return console_.is_terminal() && machine_.video().can_display(); }

void Screen::start(bool full_screen) {
  full_screen_ = full_screen;
  if (!full_screen_) return;
  windows_.start();
  machine_.video().start_display();
}

int Screen::printf(int force, int window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(force, window, format, args);
  va_end(args);
  return n;
}

int Screen::report(Priority priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  console_mode_.set_priority(priority);
  int n = vprintf(1, window::kActivity, format, args);
  console_mode_.set_priority(Priority::info);
  va_end(args);
  return n;
}

int Screen::vprintf(int /*force*/, int window, const char* format, va_list args) {
  std::string text = format_message(format, args);
  return write_window(window, text);
}

int Screen::write_window(int window, const std::string& text) {
  if (full_screen_) {
    if (window < 0 || window >= kWindowCount) return 0;
    return windows_.window_write(windows_.text_attribute(window), window, text);
  }
  if (window != window::kActivity) return 0;
  return console_mode_.write(text);
}

void Screen::history_line(const char* format, ...) {
  if (!full_screen_) return;
  va_list args;
  va_start(args, format);
  std::string line = format_message(format, args);
  va_end(args);
  windows_.history_line(std::move(line));
}

void Screen::show_clock(const char* time_text) {
  if (full_screen_) {
    // The clock goes out whole, with the cursor back in window 0, also
    // when polls follow each other without a wait (/T0).
    machine_.video().hold_frames();
    windows_.show_clock(time_text);
    machine_.video().release_frames();
  } else {
    console_mode_.show_clock(time_text);
  }
}

void Screen::rewind_line() {
  if (full_screen_) {
    windows_.rewind_line();
  } else {
    console_mode_.rewind_line();
  }
}

void Screen::redraw() {
  if (full_screen_) windows_.screen_draw(false);
}

void Screen::child_begin() {
  if (!full_screen_) {
    // Nothing is drawn; the child's output comes to the console as the
    // service's own text does, never raw.
    child_text_.reset();
    machine_.set_child_console(console_for_child());
    return;
  }
  const Windows::Rectangle r = windows_.child_rectangle();
  confinement_.confine_console_output(windows_.text_attribute(window::kActivity), r.top, r.left, r.bottom, r.right);
  // The child's terminal is as wide as the text it can show on a row: the
  // handler never writes the rectangle's last column.
  machine_.set_child_console(r.right - r.left, r.bottom - r.top + 1);
}

void Screen::child_end() {
  machine_.clear_child_console();
  if (!full_screen_) return;
  confinement_.release_console_output();
  windows_.screen_draw(false);
}

dos::ChildConsole Screen::console_for_child() {
  dos::ChildConsole out;
  out.columns = kScreenColumns;
  out.rows = 25;
  out.terminal = console_.is_terminal();
  if (out.terminal) {
    if (std::optional<dos::host::TerminalSize> size = machine_.host().terminal_size(dos::host::kStandardOutput)) {
      out.columns = size->columns;
      out.rows = size->rows;
    }
  }
  out.write = [this](std::string_view output) { console_.write_message(child_text_.convert(output)); };
  return out;
}

void Screen::stop() {
  if (full_screen_) windows_.stop();
}

}  // namespace zymlan::screen
