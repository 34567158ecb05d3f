// The full-screen layout: the window table and its layouts by screen height,
// the colour table and the frame characters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zymlan::screen {

// A window's frame (all four lines belong to it) and its title.
struct WindowDef {
  uint8_t top = 0;
  uint8_t left = 0;
  uint8_t bottom = 0;
  uint8_t right = 0;
  std::string_view title;
};

constexpr int kWindowCount = 6;
using WindowTable = std::array<WindowDef, kWindowCount>;

// Before a layout is chosen (and all through console mode). Windows 4 and 5
// are the clock and the heading on row 0: a right column of 255 never wraps.
constexpr WindowTable kInitialWindows{{
    {7, 0, 16, 50, " Current Activity "},
    {17, 0, 23, 79, " Window 1 "},
    {1, 0, 6, 50, " Recent History "},
    {1, 51, 16, 79, " Window 3 "},
    {0, 0, 255, 255, ""},
    {0, 0, 255, 255, ""},
}};

// The heights that have a layout of their own; any other counts as 25.
int layout_rows(int screen_rows);

// Rows 0 to 3 of the table for a screen of `rows` rows.
void screen_layout(WindowTable& table, int rows);

struct WindowColours {
  uint8_t frame = 0;
  uint8_t text = 0;
  uint8_t inactive_title = 0;
  uint8_t active_title = 0;
};

// Windows 0 to 4; window 4's text attribute is the heading attribute.
constexpr std::array<WindowColours, 5> kColours{{
    {0x0E, 0x17, 0x04, 0x47},
    {0x0E, 0x03, 0x04, 0x47},
    {0x0E, 0x03, 0x04, 0x47},
    {0x0E, 0x13, 0x04, 0x47},
    {0x00, 0x47, 0x00, 0x00},
}};

// Code page 437 frame characters.
struct BorderSet {
  uint8_t top_left;
  uint8_t top_right;
  uint8_t bottom_left;
  uint8_t bottom_right;
  uint8_t vertical;
  uint8_t horizontal;
};

constexpr std::array<BorderSet, 5> kBorderSets{{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},  // single
    {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD},  // double horizontal, single vertical
    {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4},  // single horizontal, double vertical
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},  // double
    {'+', '+', '+', '+', '|', '-'},        // plain ASCII
}};

constexpr int kBorderStyle = 1;

}  // namespace zymlan::screen
