// The full-screen display: framed windows on the text screen, the writer
// that puts text into a window and scrolls it, the highlighted title, the
// heading row and the full redraw. Everything is drawn through the video
// primitives; window contents live only in display memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/video.h"
#include "screen/window_table.h"

namespace zymlan::screen {

class Windows {
 public:
  explicit Windows(Video& video) : video_(video) {}

  // `program_name` is shown at the left of the heading row, `heading` (the
  // program name and version) at its right end.
  void set_heading(std::string program_name, std::string heading);

  const WindowTable& table() const { return table_; }
  const WindowDef& window(int n) const { return table_[static_cast<size_t>(n)]; }
  int active_window() const { return active_; }

  // The layout for the screen's height, a cleared screen, the heading and
  // both windows; window 0 then takes messages.
  void start();

  // Writes the text at the cursor in `attribute`. A carriage return, or a
  // character that would land on the interior's last column, scrolls the
  // interior and goes on at the first text column of the bottom row.
  int window_write(uint8_t attribute, int n, std::string_view text);
  void window_activate(int n);
  // The frame in the current attribute; with `clear`, a blank interior.
  void window_draw_frame(int n, bool clear);
  // Heading row, frames and titles; without `clear` the interiors stay.
  void screen_draw(bool clear);

  void history_line(std::string line);
  void show_clock(std::string_view time_text);
  void rewind_line();
  // Standard cursor on window 0's lower-left corner; the screen stays.
  void stop();

  // The rectangle inside window 0 that a child's console output keeps to.
  struct Rectangle {
    uint8_t top, left, bottom, right;
  };
  Rectangle child_rectangle() const;
  uint8_t text_attribute(int n) const;

 private:
  void scroll_interior(int n);
  void to_bottom_row(int n);

  Video& video_;
  std::string program_name_;
  std::string heading_;
  WindowTable table_ = kInitialWindows;
  int active_ = -1;
};

}  // namespace zymlan::screen
