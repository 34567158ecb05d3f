#include "screen/console_mode.h"

#include <utility>

namespace zymlan::screen {
namespace {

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

ConsoleMode::ConsoleMode(Console& console, std::function<int64_t()> now_ms)
    : console_(console), now_ms_(std::move(now_ms)) {}

int ConsoleMode::write(const std::string& text) {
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
    emit("  " + text, priority_);
    return static_cast<int>(text.size());
  }
  flush_progress();
  rewriting_ = false;
  emit(text, priority_);
  return static_cast<int>(text.size());
}

void ConsoleMode::flush_progress() {
  if (pending_progress_.empty()) return;
  emit("  " + std::exchange(pending_progress_, {}) + "\r", Priority::info);
}

void ConsoleMode::emit(const std::string& text, Priority priority) {
  console_.write_message(console_text(text), priority);
}

void ConsoleMode::show_clock(const char* time_text) {
  flush_progress();
  rewriting_ = false;
  console_.show_clock(time_text);
}

void ConsoleMode::rewind_line() {
  if (console_.is_terminal()) {
    // Column 2 of the row: the first text column of the activity window.
    console_.write("\r  ");
    return;
  }
  rewriting_ = true;
}

}  // namespace zymlan::screen
