#include "dos/bios/renderer.h"

#include <algorithm>
#include <utility>

#include "dos/cp437.h"


namespace dos::bios {
namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBrightBit = 0x08;

// A monochrome display's reading of an attribute: bright is bold, the
// blink bit blinks, grey-on-nothing's inverse is reverse video, blue
// foreground on black is underlined, black on black shows nothing.
bool invisible_on_mono(uint8_t attribute) { return (attribute & 0x77) == 0; }

// The lowest of the first `rows` rows that shows anything: a character
// other than a blank, or a coloured background; -1 when all are blank.
int last_drawn_row(const Frame& frame, int rows) {
  for (int row = rows - 1; row >= 0; --row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const size_t at = (static_cast<size_t>(row) * kTextColumns + column) * 2;
      if (at + 1 >= frame.cells.size()) continue;
      const uint8_t character = frame.cells[at];
      if ((character != ' ' && character != 0) || (frame.cells[at + 1] & 0x70) != 0) return row;
    }
  }
  return -1;
}

}  // namespace

Renderer::Renderer(TerminalCaps caps, Write write, TerminalSize size)
    : caps_(std::move(caps)), write_(std::move(write)), size_(size) {}

std::string Renderer::attribute_text(uint8_t attribute) const {
  std::string out = caps_.sgr0;
  if (caps_.has_colour()) {
    const int foreground = attribute & 0x0F;
    if (caps_.bold_for_bright && (attribute & kBrightBit)) out += caps_.bold;
    out += caps_.foreground[foreground];
    out += caps_.background[(attribute >> 4) & 7];
  } else {
    const int foreground = attribute & 7;
    const int background = (attribute >> 4) & 7;
    if (background == 7 && foreground == 0) out += caps_.reverse;
    if (background == 0 && foreground == 1) out += caps_.underline;
    if (attribute & kBrightBit) out += caps_.bold;
  }
  if (attribute & kBlinkBit) out += caps_.blink;
  return out;
}

void Renderer::move_to(int column, int row) {
  if (at_ == std::pair{column, row}) return;
  out_ += caps_.move(column, row);
  at_ = std::pair{column, row};
}

void Renderer::put_cell(uint8_t character, uint8_t attribute) {
  if (attribute_ != attribute) {
    out_ += attribute_text(attribute);
    attribute_ = attribute;
  }
  if (!caps_.has_colour() && invisible_on_mono(attribute)) character = ' ';
  append_utf8(cp437_glyph(character), out_);
  const int column = at_->first + 1;
  // In the last column the terminal may wait to wrap; only a move is sure.
  if (column >= size_.columns) {
    at_.reset();
  } else {
    at_->first = column;
  }
}

void Renderer::show(const Frame& frame) {
  const size_t cell_count = std::min(frame.cells.size() / 2, static_cast<size_t>(std::max(frame.rows, 0)) * kTextColumns);
  if (shadow_.size() != cell_count) {
    shadow_.assign(cell_count, 0);
    repaint_ = true;
  }
  if (repaint_ && clear_first_ && !caps_.clear.empty()) {
    out_ += caps_.sgr0;
    out_ += caps_.clear;
    attribute_.reset();
    at_.reset();
  }
  const int rows = std::min<int>(static_cast<int>(cell_count / kTextColumns), size_.rows);
  const int columns = std::min(kTextColumns, size_.columns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (caps_.last_cell_scrolls && row == size_.rows - 1 && column == size_.columns - 1) continue;
      const size_t at = static_cast<size_t>(row) * kTextColumns + column;
      const uint8_t character = frame.cells[at * 2];
      const uint8_t attribute = frame.cells[at * 2 + 1];
      const uint16_t value = static_cast<uint16_t>(character | attribute << 8);
      if (!repaint_ && shadow_[at] == value) continue;
      move_to(column, row);
      put_cell(character, attribute);
      shadow_[at] = value;
    }
  }
  repaint_ = false;
  clear_first_ = false;
  if (frame.bell) out_ += caps_.bel;
  if (cursor_visible_ != frame.cursor.visible) {
    out_ += frame.cursor.visible ? caps_.cnorm : caps_.civis;
    cursor_visible_ = frame.cursor.visible;
  }
  if (rows > 0 && columns > 0) {
    move_to(std::min<int>(frame.cursor.column, columns - 1), std::min<int>(frame.cursor.row, rows - 1));
  }
  if (!out_.empty()) write_(out_);
  out_.clear();
}

void Renderer::resize(TerminalSize size) {
  size_ = size;
  repaint_ = true;
  clear_first_ = true;
}

void Renderer::finish(const Frame& frame) {
  show(frame);
  out_ += caps_.sgr0;
  attribute_.reset();
  const int rows = std::min(frame.rows, size_.rows);
  // What follows on the terminal (the shell's prompt) goes below the
  // cursor and below everything drawn: a program that ends with its cursor
  // inside a window must not have its frame overwritten.
  if (rows > 0) move_to(0, std::max(std::min<int>(frame.cursor.row, rows - 1), last_drawn_row(frame, rows)));
  out_ += "\r\n";
  at_.reset();
  out_ += caps_.cnorm;
  cursor_visible_ = true;
  write_(out_);
  out_.clear();
}

std::string Renderer::restore_text() const { return caps_.sgr0 + caps_.cnorm + "\r\n"; }

}  // namespace dos::bios
