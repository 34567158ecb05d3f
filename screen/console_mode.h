// Console mode of the screen: window-0 text on standard output, carriage
// returns shown as CR LF, the clock and the progress line rewritten in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "screen/console.h"

namespace zymlan::screen {

class ConsoleMode {
 public:
  // `now_ms` gives a monotonic time in milliseconds, for throttling the
  // progress line when the output is not a terminal.
  ConsoleMode(Console& console, std::function<int64_t()> now_ms);

  // The window writer of console mode; returns the text's length.
  int write(const std::string& text);
  // The journal priority of the lines that the next writes begin.
  void set_priority(Priority priority) { priority_ = priority; }
  void show_clock(const char* time_text);
  void rewind_line();

 private:
  void emit(const std::string& text, Priority priority);
  void flush_progress();

  Console& console_;
  std::function<int64_t()> now_ms_;
  Priority priority_ = Priority::info;

  // Not a terminal: a line rewritten after rewind_line is held and shown at
  // most once a second, and its last figures before the next message.
  bool rewriting_ = false;
  std::string pending_progress_;
  int64_t last_progress_ms_ = -1'000'000;
};

}  // namespace zymlan::screen
