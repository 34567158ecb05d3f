#include "dos/bios/video.h"

#include <algorithm>
#include <span>
#include <utility>

#include "dos/bios/renderer.h"
#include "dos/host/terminal.h"

namespace dos::bios {
namespace {

namespace function {
constexpr uint8_t kSetCursorType = 0x01;
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kReadCursor = 0x03;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kVideoMode = 0x0F;
constexpr uint8_t kVideoBuffer = 0xFE;  // a multitasker's
}  // namespace function

constexpr uint8_t kHiddenCursorStart = 0x20;
constexpr int64_t kFrameSpacingMs = 50;
// How many due checks go by between two readings of the clock.
constexpr int kCallsPerClockRead = 64;
constexpr int kMaxRowsByte = 255;

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

std::optional<TerminalSize> terminal_size(host::Host& host, int fd) {
  std::optional<host::TerminalSize> size = host.terminal_size(fd);
  if (!size) return std::nullopt;
  return TerminalSize{size->columns, size->rows};
}

}  // namespace

Video::Video(host::Host& host, Memory& memory, VideoOptions options, std::function<int64_t()> now_ms)
    : host_(host),
      memory_(memory), multitasker_buffer_(options.multitasker_buffer), now_ms_(std::move(now_ms)) {
  memory_.write8(kBiosDataSegment, kBiosVideoModeOffset, options.mode);
  memory_.write16(kBiosDataSegment, kBiosColumnsOffset, kTextColumns);
  memory_.write16(kBiosDataSegment, kBiosCursorOffset, 0);
  memory_.write16(kBiosDataSegment, kBiosCursorTypeOffset,
                  options.mode == kMonoTextMode ? 0x0B0C : 0x0607);
  const int rows_byte = std::clamp(options.rows, 1, kMaxRowsByte + 1) - 1;
  memory_.write8(kBiosDataSegment, kBiosRowsOffset, static_cast<uint8_t>(rows_byte));
  for (int row = 0; row < rows(); ++row)
    for (int column = 0; column < kTextColumns; ++column)
      memory_.write16(cell(column, row), static_cast<uint16_t>(' ' | kBlankAttribute << 8));

  terminal_fd_ = options.terminal_fd;
  term_ = std::move(options.term);
  load_caps_ = options.load_caps;
}

// The terminal description is read when first needed: most programs with a
// machine never show a display.
Renderer* Video::renderer() {
  if (!renderer_ && terminal_fd_ >= 0 && load_caps_ && !caps_tried_) {
    caps_tried_ = true;
    if (std::optional<TerminalCaps> caps = load_caps_(term_)) {
      const int fd = terminal_fd_;
      renderer_ = std::make_unique<Renderer>(
          std::move(*caps), [fd, &host = host_](std::string_view bytes) {
            (void)host::write_all(host, fd, bytes);  // a terminal that is gone shows nothing
          },
          terminal_size(host_, fd).value_or(TerminalSize{kTextColumns, rows()}));
    }
  }
  return renderer_.get();
}

Video::~Video() { stop_display(); }

uint8_t Video::mode() const { return memory_.read8(kBiosDataSegment, kBiosVideoModeOffset); }

uint16_t Video::display_segment() const {
  return mode() == kMonoTextMode ? kMonoDisplaySegment : kColorDisplaySegment;
}

int Video::rows() const { return memory_.read8(kBiosDataSegment, kBiosRowsOffset) + 1; }

uint32_t Video::cell(int column, int row) const {
  return FarPtr{display_segment(), 0}.linear() + static_cast<uint32_t>(row * kTextColumns + column) * 2;
}

CursorState Video::cursor() const {
  CursorState out;
  out.column = memory_.read8(kBiosDataSegment, kBiosCursorOffset);
  out.row = memory_.read8(kBiosDataSegment, kBiosCursorOffset + 1);
  const uint8_t start = memory_.read8(kBiosDataSegment, kBiosCursorTypeOffset + 1);
  out.visible = start < kHiddenCursorStart;
  return out;
}

void Video::set_cursor(int column, int row) {
  memory_.write8(kBiosDataSegment, kBiosCursorOffset, static_cast<uint8_t>(column));
  memory_.write8(kBiosDataSegment, kBiosCursorOffset + 1, static_cast<uint8_t>(row));
}

void Video::scroll_up(int top, int left, int bottom, int right, uint8_t attribute, int lines) {
  right = std::min(right, kTextColumns - 1);
  bottom = std::min(bottom, rows() - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  const uint32_t width_bytes = static_cast<uint32_t>(right - left + 1) * 2;
  for (int row = top; row + lines <= bottom; ++row) {
    std::span<uint8_t> to = memory_.linear_bytes(cell(left, row), width_bytes);
    std::span<const uint8_t> from = memory_.linear_bytes(cell(left, row + lines), width_bytes);
    std::copy(from.begin(), from.end(), to.begin());
  }
  for (int row = bottom - lines + 1; row <= bottom; ++row)
    for (int column = left; column <= right; ++column)
      memory_.write16(cell(column, row), static_cast<uint16_t>(' ' | attribute << 8));
}

void Video::teletype(uint8_t character) {
  CursorState at = cursor();
  int column = at.column;
  int row = at.row;
  const int last_row = rows() - 1;
  switch (character) {
    case kBell: bell_ = displaying_; return;
    case kBackspace:
      if (column > 0) --column;
      break;
    case kCarriageReturn: column = 0; break;
    case kLineFeed: ++row; break;
    default:
      memory_.write8(cell(column, row), character);
      if (++column >= kTextColumns) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row > last_row) {
    // The new row takes the attribute of the cell the cursor stood on.
    const uint8_t attribute = memory_.read8(cell(std::min(at.column, uint8_t{kTextColumns - 1}), at.row) + 1);
    scroll_up(0, 0, last_row, kTextColumns - 1, attribute, 1);
    row = last_row;
  }
  set_cursor(column, row);
}

void Video::interrupt(Registers& regs) {
  switch (regs.ah()) {
    case function::kSetCursorType:
      memory_.write16(kBiosDataSegment, kBiosCursorTypeOffset, regs.cx);
      break;
    case function::kSetCursor:
      if (regs.bh() == 0) set_cursor(regs.dl(), regs.dh());
      break;
    case function::kReadCursor:
      regs.set_dl(memory_.read8(kBiosDataSegment, kBiosCursorOffset));
      regs.set_dh(memory_.read8(kBiosDataSegment, kBiosCursorOffset + 1));
      regs.cx = memory_.read16(kBiosDataSegment, kBiosCursorTypeOffset);
      break;
    case function::kScrollUp:
      scroll_up(regs.ch(), regs.cl(), regs.dh(), regs.dl(), regs.bh(), regs.al());
      break;
    case function::kTeletype:
      teletype(regs.al());
      break;
    case function::kVideoMode:
      regs.set_al(mode());
      regs.set_ah(kTextColumns);
      regs.set_bh(0);
      break;
    case function::kVideoBuffer:
      if (multitasker_buffer_) regs.es = *multitasker_buffer_;
      break;
    default:
      return;
  }
  present_if_due();
}

bool Video::can_display() { return renderer() != nullptr; }

Frame Video::frame() {
  Frame out;
  out.rows = display_rows_;
  out.cells = memory_.bytes(display_segment(), static_cast<uint32_t>(display_rows_ * kTextColumns * 2));
  out.cursor = cursor();
  out.bell = std::exchange(bell_, false);
  return out;
}

void Video::start_display() {
  if (displaying_ || !renderer()) return;
  displaying_ = true;
  display_rows_ = rows();
  host::Terminal::hold_output(terminal_fd_, renderer_->restore_text());
  resized_ = std::make_unique<host::ResizeSignal>();
  present();
}

void Video::stop_display() {
  if (!displaying_) return;
  if (resized_->pending()) present();
  renderer_->finish(frame());
  resized_.reset();
  host::Terminal::release_output();
  displaying_ = false;
}

void Video::present() {
  if (!displaying_) return;
  // A process continued after a stop finds the terminal as the shell left
  // it: everything is sent again, for the size it has now.
  const bool continued = host::Terminal::take_continued();
  if (resized_->take() || continued) {
    if (std::optional<TerminalSize> size = terminal_size(host_, terminal_fd_)) renderer_->resize(*size);
  }
  renderer_->show(frame());
  last_frame_ms_ = now_ms_();
}

void Video::present_if_due() {
  if (!displaying_ || held_ > 0) return;
  // A COPY's progress line alone makes about a hundred calls a block, and
  // reading the clock on each cost more than the calls themselves; the
  // waits present at once, so a frame is never held back for long.
  if (++calls_since_clock_ < kCallsPerClockRead) return;
  calls_since_clock_ = 0;
  if (now_ms_() - last_frame_ms_ >= kFrameSpacingMs) present();
}

int64_t Video::ms_until_frame() const {
  if (!displaying_) return 0;
  return std::clamp<int64_t>(last_frame_ms_ + kFrameSpacingMs - now_ms_(), 0, kFrameSpacingMs);
}

void Video::release_frames() {
  if (held_ > 0) --held_;
  if (held_ == 0 && displaying_ && ms_until_frame() == 0) present();
}

}  // namespace dos::bios
