// The video BIOS (interrupt 10h) over text display memory and the BIOS data
// area, and the terminal display that shows that memory in full-screen mode.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dos/host/host.h"
#include "dos/host/signals.h"
#include "dos/memory/memory.h"
#include "dos/registers.h"

namespace dos::bios {

inline constexpr uint8_t kColorTextMode = 3;
inline constexpr uint8_t kMonoTextMode = 7;
inline constexpr int kTextColumns = 80;
inline constexpr uint8_t kBlankAttribute = 0x07;

struct TerminalCaps;

struct VideoOptions {
  uint8_t mode = kColorTextMode;  // kMonoTextMode puts display memory at B000h
  int rows = 25;                  // the BIOS keeps rows - 1 in a byte
  // A multitasker with a video buffer of its own: set, it answers DOS's
  // presence query (21h/2Bh with CX = DX = 514Dh) and function FEh gives
  // this segment in ES.
  std::optional<uint16_t> multitasker_buffer;
  // Where the display is shown; -1 for none (tests read display memory).
  int terminal_fd = -1;
  std::string term;  // terminal type for terminfo; empty: TERM
  // How the terminal's description is read (TerminalCaps::load); none: the
  // display is never shown. A pointer, so that a program that never shows
  // it links none of the code that uses terminal descriptions.
  std::optional<TerminalCaps> (*load_caps)(const std::string& term) = nullptr;
};

// What the BIOS functions operate on; also what the renderer shows.
struct CursorState {
  uint8_t column = 0;
  uint8_t row = 0;
  bool visible = true;
};

class Renderer;
struct Frame;

class Video {
 public:
  // Lays out the BIOS data area and blanks display memory. `now_ms` is a
  // monotonic clock for spacing out frames.
  Video(host::Host& host, Memory& memory, VideoOptions options, std::function<int64_t()> now_ms);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // The interrupt 10h handler. Functions it does not know leave the
  // registers as they were, as a BIOS does.
  void interrupt(Registers& regs);

  uint8_t mode() const;
  uint16_t display_segment() const;
  int rows() const;  // the BIOS byte plus one
  CursorState cursor() const;
  bool multitasker() const { return multitasker_buffer_.has_value(); }

  // Whether a terminal is there that can show the display (cursor
  // addressing in its terminfo entry).
  bool can_display();
  // Full-screen mode: from now on display memory is shown on the terminal.
  void start_display();
  // The last frame, then the terminal's cursor at the start of the row below
  // the BIOS cursor and its colours and cursor shape restored. Also done on
  // destruction and, as far as a signal allows, on any exit.
  void stop_display();
  bool displaying() const { return displaying_; }
  // Sends what changed since the last frame (nothing when not displaying).
  void present();
  // The same, unless a frame went out within the last 50 ms; the clock is
  // looked at on every 64th call only.
  void present_if_due();
  // How long until a frame is due (0: it is), by the clock.
  int64_t ms_until_frame() const;
  // While held, the BIOS calls send no frames: a drawing that takes the
  // cursor away and back (the clock) goes out whole, never with the
  // cursor away. The release sends a frame when one is due.
  void hold_frames() { ++held_; }
  void release_frames();

 private:
  void set_cursor(int column, int row);
  void scroll_up(int top, int left, int bottom, int right, uint8_t attribute, int lines);
  void teletype(uint8_t character);
  uint32_t cell(int column, int row) const;
  Frame frame();
  Renderer* renderer();

  host::Host& host_;
  Memory& memory_;
  std::optional<uint16_t> multitasker_buffer_;
  std::function<int64_t()> now_ms_;
  std::unique_ptr<Renderer> renderer_;
  int terminal_fd_ = -1;
  std::string term_;
  bool caps_tried_ = false;
  std::optional<TerminalCaps> (*load_caps_)(const std::string& term) = nullptr;
  bool displaying_ = false;
  int display_rows_ = 0;  // fixed when the display starts
  std::unique_ptr<host::ResizeSignal> resized_;  // while displaying
  bool bell_ = false;
  int64_t last_frame_ms_ = 0;
  int calls_since_clock_ = 0;
  int held_ = 0;
};

}  // namespace dos::bios
