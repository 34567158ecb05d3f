// The BIOS keyboard service: key ready and read key, fed from the terminal
// on standard input, with SIGINT, SIGTERM and SIGHUP taken as Ctrl-Break.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dos/bios/key_decoder.h"
#include "dos/host/host.h"
#include "dos/host/signals.h"

namespace dos::bios {

struct KeyboardOptions {
  enum class Source {
    automatic,   // standard input when it is a usable terminal, else no keys
    none,        // no keys; Ctrl-Break from signals only
    descriptor,  // `fd` as it is, terminal or not (tests give a pipe)
  };
  Source source = Source::automatic;
  int fd = -1;
  // Take SIGINT, SIGTERM and SIGHUP as Ctrl-Break while the keyboard lives.
  bool catch_signals = true;
  // How long the start of an escape sequence waits for the rest before it is
  // decided (a lone ESC is then the Esc key).
  int escape_delay_ms = 50;
  // SIGHUP asks for the settings to be read again instead of a stop (a
  // daemon's hang-up: no terminal can hang up on it).
  bool hangup_reloads = false;
};

// Reading never blocks and never waits for a line: the bytes that are there
// are decoded into the key buffer, which holds kBufferSize keys as the BIOS
// buffer does; what does not fit stays unread on the input. Standard input
// is expected in raw mode (see Terminal); the keyboard only reads it.
//
// One keyboard at a time may catch signals (their handler can only reach
// process-wide state); constructing a second one that would throws
// std::logic_error. Keyboards that do not catch signals are independent.
class Keyboard {
 public:
  static constexpr std::size_t kBufferSize = 15;
  static constexpr int kCtrlBreak = -1;

  explicit Keyboard(host::Host& host, KeyboardOptions options = {});
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Whether a key (or Ctrl-Break) is waiting. Takes in what the input holds.
  bool key_ready();

  // The next key's BIOS code; kCtrlBreak for Ctrl-Break, which goes before
  // the keys in the buffer; 0 when nothing is waiting.
  int read_key();

  // Puts a key code (kCtrlBreak too) at the end of the buffer; false when the
  // buffer is full and the key is lost, as on the BIOS.
  bool push_key(int code);

  // Sleeps until a key or Ctrl-Break is waiting or `timeout_ms` has passed
  // (negative: no limit); true if one is waiting. A signal wakes it at once,
  // and so does `also_fd` (when not -1) becoming readable, such as a
  // directory watch's.
  bool wait_for_key(int timeout_ms, int also_fd = -1);

  // Called each time wait_for_key is about to sleep (the display shows its
  // frame there).
  void set_wait_hook(std::function<void()> hook) { wait_hook_ = std::move(hook); }

  // Whether Ctrl-Break is waiting, without taking it.
  bool break_pending() const;
  // Ctrl-Break from the program itself (a stop key taken while a child
  // ran): waiting like one from a signal, until read_key takes it.
  void note_break() { break_noted_ = true; }

  // The descriptor keys come from; -1 when there are none.
  int input_fd() const { return fd_; }

  // Whether a reload (SIGHUP, with hangup_reloads) was asked for since the
  // last look, taking it. wait_for_key ends when one comes.
  bool take_reload() { return signals_ && signals_->take_reload(); }
  bool reload_pending() const { return signals_ && signals_->reload_pending(); }

  // Whether this keyboard takes the stop signals; while it does, a
  // descriptor that turns readable when one arrives, for waits that must
  // end on a stop (-1 otherwise).
  bool catches_signals() const { return signals_ != nullptr; }
  // Whether keys can come at all: there is a terminal to read them from.
  bool has_source() const { return fd_ >= 0; }
  int stop_fd() const { return signals_ ? signals_->wake_fd() : -1; }

 private:
  void take_input();
  void store(const std::vector<std::uint16_t>& keys);

  host::Host& host_;
  int fd_ = -1;
  KeyDecoder decoder_;
  std::chrono::milliseconds escape_delay_;
  // When the decoder's held bytes last grew.
  std::optional<std::chrono::steady_clock::time_point> held_since_;

  std::array<int, kBufferSize> buffer_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;

  std::function<void()> wait_hook_;
  std::unique_ptr<host::BreakSignals> signals_;
  bool break_noted_ = false;
};

}  // namespace dos::bios
