// Shows text display memory on a terminal: glyphs of code page 437 as UTF-8,
// attributes as the terminal's colours, the cursor at its cell. Only cells
// that changed since the last frame are sent, never past the terminal's
// last column, and every control string comes from terminfo.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/bios/terminal_caps.h"
#include "dos/bios/video.h"

namespace dos::bios {

// One picture of display memory.
struct Frame {
  std::span<const uint8_t> cells;  // rows * 80 cells, character then attribute
  int rows = 25;
  CursorState cursor;
  bool bell = false;
};

class Renderer {
 public:
  using Write = std::function<void(std::string_view)>;

  Renderer(TerminalCaps caps, Write write, TerminalSize size);

  // Sends the cells that differ from the last frame (the first time and
  // after a resize: clears the terminal and sends all), then the cursor.
  void show(const Frame& frame);
  // The terminal now has this size: the next frame clears it and repaints
  // everything that fits.
  void resize(TerminalSize size);
  // The last frame, then the cursor at the start of the row below the
  // frame's cursor or below the last row drawn, whichever is lower, normal
  // colours and the normal cursor.
  void finish(const Frame& frame);
  // Normal colours and cursor, then a new line: for an exit that cannot
  // show a last frame.
  std::string restore_text() const;

  // The control string that shows `attribute`, from normal colours.
  std::string attribute_text(uint8_t attribute) const;

 private:
  void move_to(int column, int row);
  void put_cell(uint8_t character, uint8_t attribute);

  TerminalCaps caps_;
  Write write_;
  TerminalSize size_;
  std::string out_;
  std::vector<uint16_t> shadow_;  // character | attribute << 8
  bool repaint_ = true;
  // The terminal may show more than the display covers (a wider one, or
  // text from before a resize): cleared before a whole repaint.
  bool clear_first_ = true;
  // Where the terminal's cursor is; unknown after a write into the last
  // column (the terminal may hold a pending wrap there).
  std::optional<std::pair<int, int>> at_;
  std::optional<uint8_t> attribute_;
  std::optional<bool> cursor_visible_;
};

}  // namespace dos::bios
