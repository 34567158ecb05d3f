// The video primitives of the full-screen display: the BIOS video service
// (interrupt 10h, page 0) for the cursor and scrolling, and characters stored
// straight into text display memory. Everything above draws through these.
#pragma once

#include <cstdint>

#include "dos/machine.h"

namespace zymlan::screen {

// Text display memory is taken as 80 cells a row, whatever the BIOS says.
constexpr int kScreenColumns = 80;
constexpr uint8_t kNormalAttribute = 0x07;  // light grey on black

class Video {
 public:
  explicit Video(dos::Machine& machine) : machine_(machine) {}

  // Chooses the display segment: B000h in video mode 7, else B800h, or the
  // private buffer of a multitasker that answers its presence query.
  void display_detect();
  uint16_t display_segment() const { return segment_; }

  // The BIOS data byte of the row count (rows less one), as a signed byte,
  // plus one.
  int screen_rows() const;

  void cursor_set(uint8_t column, uint8_t row);
  int cursor_column();
  int cursor_row();
  void cursor_shape_set(uint8_t start_line, uint8_t end_line);
  // 11 to 12 in video mode 7, 6 to 7 in every other mode.
  void cursor_shape_standard();
  void cursor_hide();

  // Moves the rectangle (both corners included) up by `lines`, blanking the
  // rows it uncovers in `attribute`; 0 lines blanks all of it.
  void region_scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute,
                        uint8_t lines);
  // Rows 0 to 24 over the full width, whatever the screen's height.
  void screen_clear();

  // The BIOS teletype service: the character at the cursor in the cell's
  // own attribute, the cursor moved on; bell and backspace acted on.
  void teletype(uint8_t character);

  void text_attribute_set(uint8_t attribute) { attribute_ = attribute; }
  uint8_t text_attribute() const { return attribute_; }
  // Stores the character in the current attribute at the cursor and moves
  // the cursor one column right. No wrap: column 79 leaves it at 80.
  void cell_put(uint8_t character);

 private:
  uint8_t video_mode();
  void cursor_position(int& column, int& row);

  dos::Machine& machine_;
  uint16_t segment_ = dos::kColorDisplaySegment;
  uint8_t attribute_ = kNormalAttribute;
};

}  // namespace zymlan::screen
