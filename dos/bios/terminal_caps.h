// What a terminal type can do, from its terminfo entry: the control strings
// that the renderer sends.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "dos/bios/video.h"

namespace dos::bios {

struct TerminalSize {
  int columns = kTextColumns;
  int rows = 25;
};

// The control strings of one terminal type, with padding removed.
struct TerminalCaps {
  // Nothing for an unknown type and for one that cannot address the cursor
  // (dumb): there is no way to show a screen on it.
  static std::optional<TerminalCaps> load(const std::string& term);

  std::string cup;    // parameterised: row, column
  std::string clear;  // may be empty
  std::string sgr0;
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string underline;
  std::string civis;
  std::string cnorm;
  std::string bel;
  // Colour strings for the PC's 16 foregrounds and 8 backgrounds; empty
  // when the terminal has fewer than 8 colours. A foreground that the
  // terminal cannot show bright is its dark colour made bold.
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
  bool bold_for_bright = false;
  // Writing the bottom-right cell would scroll the screen.
  bool last_cell_scrolls = false;
  bool has_colour() const { return !foreground[0].empty(); }
  // cup for a cell.
  std::string move(int column, int row) const;
};

}  // namespace dos::bios
