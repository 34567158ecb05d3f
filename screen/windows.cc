/*
 * Draws framed windows through Video and keeps them up to date. The BIOS cursor is the state the
 * methods share: window_write goes on wherever it stands, so history_line, show_clock and
 * screen_draw end by putting it back on window 0's bottom row. start must come first, since it
 * chooses the layout that all the coordinates come from.
 */
#include "screen/windows.h"

#include <utility>

namespace zymlan::screen {
namespace {

constexpr int kActivity = 0;
constexpr int kHistory = 2;
constexpr int kClock = 4;
constexpr int kHeading = 5;
constexpr uint8_t kHeadingRow = 0;
constexpr uint8_t kClockColumn = 1;
constexpr uint8_t kLastColumn = kScreenColumns - 1;
// Marks a history line cut to the width of the window.
constexpr char kTriangle = 0x10;

// Windows 4 and 5 share the last colour entry; an index past 4 would run off the table.
const WindowColours& colours(int n) { return kColours[static_cast<size_t>(n < kClock ? n : kClock)]; }
const BorderSet& border() { return kBorderSets[kBorderStyle]; }
uint8_t heading_attribute() { return kColours[kClock].text; }
uint8_t byte(int value) { return static_cast<uint8_t>(value); }

}  // namespace

void Windows::set_heading(std::string program_name, std::string heading) {
  program_name_ = std::move(program_name);
  heading_ = std::move(heading);
}

uint8_t Windows::text_attribute(int n) const { return colours(n).text; }

void Windows::start() {
  screen_layout(table_, layout_rows(video_.screen_rows()));
  video_.cursor_hide();
  video_.screen_clear();
  screen_draw(true);
  // Leaves the cursor on the top border at right - 1, where window_write's column test sends the
  // first character to the bottom row.
  window_activate(kActivity);
}

void Windows::scroll_interior(int n) {
  const WindowDef& w = window(n);
  video_.region_scroll_up(byte(w.top + 1), byte(w.left + 1), byte(w.bottom - 1), byte(w.right - 1), text_attribute(n),
                          1);
}

void Windows::to_bottom_row(int n) {
  const WindowDef& w = window(n);
  video_.cursor_set(byte(w.left + 2), byte(w.bottom - 1));
}

int Windows::window_write(uint8_t attribute, int n, std::string_view text) {
  const WindowDef& w = window(n);
  video_.text_attribute_set(attribute);
  for (char c : text) {
    if (c == '\r') {
      // The scroll comes at the return itself, so a message that ends in one leaves an empty
      // bottom row for the next.
      scroll_interior(n);
      to_bottom_row(n);
      continue;
    }
    // With a right border at 79, text fills columns 2 to 77; a character due at 78 scrolls first.
    if (video_.cursor_column() >= w.right - 1) {
      scroll_interior(n);
      to_bottom_row(n);
    }
    video_.cell_put(static_cast<uint8_t>(c));
  }
  return static_cast<int>(text.size());
}

void Windows::window_activate(int n) {
  // The old title is repainted before active_ changes. The cursor ends on the new window's top
  // border, so callers place it again before writing text.
  if (active_ >= 0) {
    const WindowDef& old = window(active_);
    video_.cursor_set(byte(old.left + 2), old.top);
    window_write(colours(active_).inactive_title, active_, old.title);
  }
  active_ = n;
  const WindowDef& w = window(n);
  video_.cursor_set(byte(w.left + 2), w.top);
  window_write(colours(n).active_title, n, w.title);
  video_.text_attribute_set(colours(n).frame);
  while (video_.cursor_column() <= w.right - 2) video_.cell_put(border().horizontal);
}

void Windows::window_draw_frame(int n, bool clear) {
  const WindowDef& w = window(n);
  const BorderSet& b = border();
  // Cells do not wrap, so each line starts with its own cursor_set; the right corner at column 79
  // leaves the cursor at 80.
  auto line = [&](uint8_t row, uint8_t first, uint8_t last) {
    video_.cursor_set(w.left, row);
    video_.cell_put(first);
    for (int column = w.left + 1; column <= w.right - 1; ++column) video_.cell_put(b.horizontal);
    video_.cell_put(last);
  };
  line(w.top, b.top_left, b.top_right);
  for (int row = w.top + 1; row <= w.bottom - 1; ++row) {
    video_.cursor_set(w.left, byte(row));
    video_.cell_put(b.vertical);
    video_.cursor_set(w.right, byte(row));
    video_.cell_put(b.vertical);
  }
  line(w.bottom, b.bottom_left, b.bottom_right);
  if (clear) {
    video_.region_scroll_up(byte(w.top + 1), byte(w.left + 1), byte(w.bottom - 1), byte(w.right - 1),
                            text_attribute(n), 0);
  }
}

void Windows::screen_draw(bool clear) {
  video_.cursor_hide();
  video_.cursor_set(0, kHeadingRow);
  window_write(heading_attribute(), kHeading, " " + program_name_);
  while (video_.cursor_column() <= kLastColumn) video_.cell_put(' ');
  // A heading of 12 characters starts at column 67 and ends at 78, leaving column 79 blank. It
  // must not exceed 79 characters, or the start column would be negative.
  video_.cursor_set(byte(kLastColumn - static_cast<int>(heading_.size())), kHeadingRow);
  window_write(heading_attribute(), kHeading, heading_);

  for (int n : {kHistory, kActivity}) {
    video_.text_attribute_set(colours(n).frame);
    window_draw_frame(n, clear);
    // With -1 window_activate repaints no earlier title. Window 0 comes last in the loop, so it
    // ends up as the active one.
    active_ = -1;
    window_activate(n);
  }
  to_bottom_row(kActivity);
  video_.cursor_shape_standard();
}

void Windows::history_line(std::string line) {
  window_activate(kHistory);
  scroll_interior(kHistory);
  to_bottom_row(kHistory);
  const WindowDef& w = window(kHistory);
  // For a window from column 0 to 79 the cut is 75: the text takes columns 2 to 76 and the
  // triangle 77, the last column before window_write would scroll.
  const size_t cut = static_cast<size_t>(w.right - w.left - 4);
  if (line.size() >= cut) {
    line.resize(cut);
    line += kTriangle;
  }
  window_write(text_attribute(kHistory), kHistory, line);
  window_activate(kActivity);
  to_bottom_row(kActivity);
}

void Windows::show_clock(std::string_view time_text) {
  video_.cursor_set(kClockColumn, kHeadingRow);
  window_write(heading_attribute(), kClock, time_text);
  // The cursor returns to the first text column, so a line not yet ended by a return is written
  // over from its start.
  to_bottom_row(kActivity);
}

void Windows::rewind_line() {
  // The row is kept, so the next text overwrites the line in place; cells beyond a shorter text
  // keep their old characters.
  video_.cursor_set(byte(window(kActivity).left + 2), byte(video_.cursor_row()));
}

void Windows::stop() {
  video_.cursor_shape_standard();
  const WindowDef& w = window(kActivity);
  video_.cursor_set(w.left, w.bottom);
}

// One column narrower on each side than the area scroll_interior moves, so it starts at the same
// column as the window's messages.
Windows::Rectangle Windows::child_rectangle() const {
  const WindowDef& w = window(kActivity);
  return {byte(w.top + 1), byte(w.left + 2), byte(w.bottom - 1), byte(w.right - 2)};
}

}  // namespace zymlan::screen
