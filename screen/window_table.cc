/*
 * Turns a screen height into window frames. layout_rows reduces the reported height to a supported
 * one, and screen_layout copies the matching frames into the table, leaving the titles and windows
 * 4 and 5 as they were.
 */
#include "screen/window_table.h"

namespace zymlan::screen {
namespace {

struct Layout {
  int min_rows;
  // Frames of windows 0 to 3: top, left, bottom, right.
  std::array<std::array<uint8_t, 4>, 4> windows;
};

// Tallest first; the first whose height the screen reaches is taken.
constexpr std::array<Layout, 5> kLayouts{{
    {60, {{{17, 0, 58, 79}, {40, 0, 58, 79}, {1, 0, 16, 79}, {1, 51, 16, 79}}}},
    {50, {{{17, 0, 48, 79}, {35, 0, 48, 79}, {1, 0, 16, 79}, {1, 51, 16, 79}}}},
    {43, {{{17, 0, 41, 79}, {31, 0, 41, 79}, {1, 0, 16, 79}, {1, 51, 16, 79}}}},
    {35, {{{17, 0, 33, 79}, {27, 0, 33, 79}, {1, 0, 16, 79}, {1, 51, 16, 79}}}},
    {0, {{{7, 0, 23, 79}, {17, 0, 23, 79}, {1, 0, 6, 79}, {1, 51, 16, 79}}}},
}};

}  // namespace

// Only exact heights match; nothing is rounded down to the nearest layout, so 48 rows give 25 and
// not 43.
int layout_rows(int screen_rows) {
  switch (screen_rows) {
    case 25:
    case 35:
    case 43:
    case 50:
    case 60:
      return screen_rows;
    default:
      return 25;
  }
}

void screen_layout(WindowTable& table, int rows) {
  for (const Layout& layout : kLayouts) {
    // For 43 rows the entries for 60 and 50 are skipped and the third is taken. The last entry's
    // minimum of 0 catches any smaller height.
    if (rows < layout.min_rows) continue;
    for (size_t n = 0; n < layout.windows.size(); ++n) {
      const std::array<uint8_t, 4>& frame = layout.windows[n];
      table[n].top = frame[0];
      table[n].left = frame[1];
      table[n].bottom = frame[2];
      table[n].right = frame[3];
    }
    return;
  }
}

}  // namespace zymlan::screen
