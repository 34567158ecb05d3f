// The message output interface every part of the service writes through:
// numbered windows, the history line, the clock and the progress line.
// Console mode writes window 0 to standard output; the full-screen display
// draws the same calls into windows.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dos/machine.h"
#include "screen/child_text.h"
#include "screen/confinement.h"
#include "screen/console.h"
#include "screen/console_mode.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace zymlan::screen {

namespace window {
constexpr int kActivity = 0;  // every message
constexpr int kHistory = 2;   // one line per executed request
constexpr int kClock = 4;
constexpr int kHeading = 5;
}  // namespace window

class Screen {
 public:
  // Longest formatted message; longer texts are cut here.
  static constexpr size_t kMessageLength = 256;

  // `now_ms` gives a monotonic time in milliseconds, for throttling the
  // progress line when the output is not a terminal.
  Screen(dos::Machine& machine, Console& console, std::function<int64_t()> now_ms);

  // Detects the display. The full-screen heading row shows `program_name`
  // at its left and `heading` (name and version) at its right.
  void init(std::string program_name, std::string heading);
  void start(bool full_screen);
  bool is_fullscreen() const { return full_screen_; }
  // Whether the output is a terminal that can show the full screen.
  bool output_is_terminal() const;

  int printf(int force, int window, const char* format, ...) __attribute__((format(printf, 4, 5)));
  int vprintf(int force, int window, const char* format, va_list args) __attribute__((format(printf, 4, 0)));
  // A message of window 0 that is a warning or an error: in console mode
  // on the journal its lines carry that priority.
  int report(Priority priority, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void history_line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void show_clock(const char* time_text);
  void rewind_line();
  void redraw();
  void child_begin();
  void child_end();
  void stop();

 private:
  int write_window(int window, const std::string& text);
  // Console mode's console for a child: its output shown as window 0's
  // text, on a terminal of the console's width or into a pipe.
  dos::ChildConsole console_for_child();

  dos::Machine& machine_;
  Console& console_;
  ConsoleMode console_mode_;
  Video video_;
  Windows windows_;
  Confinement confinement_;
  ChildText child_text_;
  bool full_screen_ = true;
};

}  // namespace zymlan::screen
