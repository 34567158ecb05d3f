// Raw input mode for the terminal on standard input, with its modes put back
// however the process ends.
#pragma once

#include <memory>
#include <string_view>

#include "dos/host/host.h"

namespace dos::host {

// While a Terminal is alive and its descriptor is a terminal, input is raw
// and non-blocking: no echo, no line editing, Ctrl-C, Ctrl-S and the other
// control keys arrive as bytes, a read returns at once with what is there.
// Output processing is left as it was, so text still goes out as written.
//
// The saved modes are put back when the Terminal is destroyed, and also when
// the process ends without destroying it: std::exit (and return from main),
// std::quick_exit, a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL),
// and SIGHUP, SIGINT, SIGQUIT or SIGTERM while they have their default
// action; a signal is then raised again with its default action, so the
// process still ends as the signal says. Only _exit and SIGKILL escape.
//
// A stop by SIGTSTP puts the saved modes back and writes the held output
// before the process stops, as an exit would; SIGCONT then makes the input
// raw again (when the process is in the terminal's foreground) and is noted
// for take_continued. Both are caught while raw mode or held output is in
// force, unless the process ignores or handles SIGTSTP itself.
//
// One Terminal at a time is active: the modes to put back are held where a
// signal handler can reach them. A second Terminal, or one whose descriptor
// is not a terminal we may use (see usable_terminal), does nothing.
// Whether `fd` is a terminal that this process may set and read: not one on
// which it is a background job, since that would stop it (SIGTTOU, SIGTTIN),
// as happens to a service started with `&` from a shell.
bool usable_terminal(int fd);

class Terminal {
 public:
  explicit Terminal(int fd = kStandardInput);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Whether this object put the terminal into raw mode.
  bool active() const { return active_; }

  // Puts the saved modes back now, if any are held, after writing the
  // output held by hold_output. Async-signal-safe; for paths that end the
  // process without running destructors.
  static void restore_now();

  // Bytes for `fd` that undo what a display did to the terminal (colours,
  // cursor shape), written by restore_now on every exit path above, raw mode
  // or not. One set is held at a time; a new one replaces it.
  static void hold_output(int fd, std::string_view bytes);
  static void release_output();

  // Whether the process was continued after a stop since the last look: the
  // terminal then shows what the shell left on it, in any size.
  static bool take_continued();

 private:
  struct Replaced;
  void catch_signals();
  void release_signals();

  bool active_ = false;
  // The actions our restoring handler replaced, put back on destruction.
  std::unique_ptr<Replaced> replaced_;
};

}  // namespace dos::host
