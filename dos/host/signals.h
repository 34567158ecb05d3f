// The signals the machine takes, each turned into something a program can
// look at when it suits it: a flag, and a descriptor to wait on.
#pragma once

#include <csignal>
#include <memory>

namespace dos::host {

// SIGINT, SIGTERM and SIGHUP, taken as Ctrl-Break while an object of this
// class lives: a flag, and a descriptor that turns readable when one
// arrives, for waits that must end on a stop. With `hangup_reloads` SIGHUP
// is a request to read the settings again instead, as daemons take it.
// Other system calls go on where they were (SA_RESTART). One catcher at a
// time: a second throws std::logic_error; std::system_error when no
// wake-up pipe can be made.
class BreakSignals {
 public:
  explicit BreakSignals(bool hangup_reloads = false);
  ~BreakSignals();
  BreakSignals(const BreakSignals&) = delete;
  BreakSignals& operator=(const BreakSignals&) = delete;

  bool pending() const;
  // Takes the break: the flag and the wake-up bytes.
  void take();
  // Whether a reload was asked for since the last look, taking it.
  bool take_reload();
  bool reload_pending() const;
  // Drops wake-up bytes that came without a break pending, which would
  // keep a wait awake.
  void drain_if_idle();
  int wake_fd() const { return read_fd_; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  struct Previous;
  std::unique_ptr<Previous> previous_;
};

// SIGWINCH, noted while an object of this class lives, for a display that
// follows the terminal's size.
class ResizeSignal {
 public:
  ResizeSignal();
  ~ResizeSignal();
  ResizeSignal(const ResizeSignal&) = delete;
  ResizeSignal& operator=(const ResizeSignal&) = delete;

  // Whether the terminal was resized since the last look.
  bool take();
  bool pending() const;

 private:
  struct Previous;
  std::unique_ptr<Previous> previous_;
};

// Writes to a pipe or socket whose reader is gone fail with EPIPE instead
// of ending the process.
void ignore_broken_pipes();

// Writes past the file size limit (ulimit -f) fail with EFBIG, as a full
// disk does, instead of ending the process.
void ignore_file_size_limit();

// From now on SIGINT sets `*flag` and cuts a waiting call short (it is not
// made again), for an interpreter that stops its batch file at the next
// line.
using InterruptFlag = volatile std::sig_atomic_t;
void set_on_interrupt(InterruptFlag* flag);

}  // namespace dos::host
