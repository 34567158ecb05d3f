/*
 * Drives the text screen by two routes: BIOS video calls, each made with a fresh register set, and
 * direct stores into display memory at segment_. display_detect picks that segment, and until it
 * runs the colour segment is assumed. cell_put takes its position from the BIOS cursor, so
 * cursor_set decides where the next cell lands. The attribute held in attribute_ serves cell_put
 * alone; a scroll is handed its own.
 */
#include "screen/video.h"

#include "dos/function_numbers.h"

namespace zymlan::screen {
namespace {

constexpr uint8_t kVideoInterrupt = 0x10;

// Video service functions (AH).
constexpr uint8_t kSetCursorShape = 0x01;
constexpr uint8_t kSetCursorPosition = 0x02;
constexpr uint8_t kReadCursorPosition = 0x03;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kGetVideoMode = 0x0F;
constexpr uint8_t kGetVideoBuffer = 0xFE;  // a multitasker's private buffer

constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kHiddenShapeStart = 0x14;

// The multitasker query: DOS set-date with an impossible date, which plain
// DOS refuses with AL = FFh.
constexpr uint16_t kMultitaskerQuery = 0x514D;
constexpr uint8_t kDateRefused = 0xFF;

constexpr uint8_t kClearRows = 25;

dos::Registers video_call(uint8_t function) {
  dos::Registers regs;
  regs.set_ah(function);
  regs.set_bh(0);  // page 0
  return regs;
}

}  // namespace

uint8_t Video::video_mode() {
  dos::Registers regs = video_call(kGetVideoMode);
  machine_.interrupt(kVideoInterrupt, regs);
  return regs.al();
}

void Video::display_detect() {
  // The mode decides first, so a usable segment is already in place when the query below is
  // refused and the method returns early.
  segment_ = video_mode() == kMonochromeMode ? dos::kMonoDisplaySegment : dos::kColorDisplaySegment;

  dos::Registers query;
  query.set_ah(dos::dos_function::kSetDate);
  query.set_al(0x01);
  // Set-date reads CX as the year and DX as month and day: 514Dh gives year 20813, month 81, day
  // 77, so plain DOS leaves the date as it was.
  query.cx = kMultitaskerQuery;
  query.dx = kMultitaskerQuery;
  machine_.interrupt(dos::dos_function::kVector, query);
  if (query.al() == kDateRefused) return;

  dos::Registers buffer = video_call(kGetVideoBuffer);
  // The call is offered the ordinary segment in ES. Only ES is taken back, not DI, as cell_put
  // counts its offsets from 0.
  buffer.es = segment_;
  buffer.di = 0;
  machine_.interrupt(kVideoInterrupt, buffer);
  segment_ = buffer.es;
}

int Video::screen_rows() const {
  const uint8_t rows_less_one = machine_.arena().memory.read8(dos::kBiosDataSegment, dos::kBiosRowsOffset);
  // The byte 24 gives 25 rows. FFh reads as -1 and gives 0, which layout_rows later turns into 25.
  return static_cast<int8_t>(rows_less_one) + 1;
}

void Video::cursor_set(uint8_t column, uint8_t row) {
  dos::Registers regs = video_call(kSetCursorPosition);
  regs.set_dh(row);
  regs.set_dl(column);
  machine_.interrupt(kVideoInterrupt, regs);
}

void Video::cursor_position(int& column, int& row) {
  dos::Registers regs = video_call(kReadCursorPosition);
  machine_.interrupt(kVideoInterrupt, regs);
  column = regs.dl();
  row = regs.dh();
}

int Video::cursor_column() {
  int column = 0, row = 0;
  cursor_position(column, row);
  return column;
}

int Video::cursor_row() {
  int column = 0, row = 0;
  cursor_position(column, row);
  return row;
}

void Video::cursor_shape_set(uint8_t start_line, uint8_t end_line) {
  dos::Registers regs = video_call(kSetCursorShape);
  regs.set_ch(start_line);
  regs.set_cl(end_line);
  machine_.interrupt(kVideoInterrupt, regs);
}

void Video::cursor_shape_standard() {
  if (video_mode() == kMonochromeMode) {
    cursor_shape_set(11, 12);
  } else {
    cursor_shape_set(6, 7);
  }
}

void Video::cursor_hide() { cursor_shape_set(kHiddenShapeStart, 0); }

void Video::region_scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute,
                             uint8_t lines) {
  // Built without video_call, because this function takes the fill attribute in BH, where the
  // other calls carry the page.
  dos::Registers regs;
  regs.set_ah(kScrollUp);
  regs.set_al(lines);
  regs.set_bh(attribute);
  regs.set_ch(top);
  regs.set_cl(left);
  regs.set_dh(bottom);
  regs.set_dl(right);
  machine_.interrupt(kVideoInterrupt, regs);
}

void Video::screen_clear() { region_scroll_up(0, 0, kClearRows - 1, kScreenColumns - 1, kNormalAttribute, 0); }

void Video::teletype(uint8_t character) {
  dos::Registers regs = video_call(kTeletype);
  regs.set_al(character);
  machine_.interrupt(kVideoInterrupt, regs);
}

void Video::cell_put(uint8_t character) {
  int column = 0, row = 0;
  cursor_position(column, row);
  // Each cell is two bytes, character then attribute: row 2, column 5 gives (160 + 5) * 2 = 330,
  // so the character goes to 330 and its attribute to 331. Column 80 would address column 0 of the
  // next row, so a caller must move the cursor before it writes on.
  const auto offset = static_cast<uint16_t>((row * kScreenColumns + column) * 2);
  dos::Memory& memory = machine_.arena().memory;
  memory.write8(segment_, offset, character);
  memory.write8(segment_, static_cast<uint16_t>(offset + 1), attribute_);
  cursor_position(column, row);
  cursor_set(static_cast<uint8_t>(column + 1), static_cast<uint8_t>(row));
}

}  // namespace zymlan::screen
