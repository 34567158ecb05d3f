// The console of a child that the machine starts while it has one: a
// pseudo-terminal (or, for a program whose own output is no terminal, a
// pipe) whose output the machine reads while it waits for the child. The
// child never writes to our terminal, so nothing it sends (escape sequences
// included) reaches it raw.
//
// The full screen's kind is the child's controlling terminal ("/dev/tty"
// names it), its output goes byte by byte through interrupt 29h, as DOS
// hands a program's console output to its fast console service, and the
// keys typed meanwhile are its input. Console mode's kind is never a
// controlling terminal: the output goes to the program's writer, and a
// child that opens "/dev/tty" fails at once instead of waiting for keys
// nobody gives it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/cp437.h"
#include "dos/host/host.h"

namespace dos {

class Machine;

struct ChildConsole {
  int columns = 76;
  int rows = 15;
  // Console mode: where the output goes (code page 437 text, a piece at a
  // time) instead of interrupt 29h, and whether the program's own output
  // is a terminal (else the child writes into a pipe).
  std::function<void(std::string_view)> write;
  bool terminal = true;

  // The full screen's kind: the child's controlling terminal, its output
  // through interrupt 29h, the keyboard its input.
  bool controlling() const { return !write; }
};

// What a child writing to `console` finds in its environment: TERM=dumb
// (its console shows every byte as a glyph and interprets no control
// strings), COLUMNS and LINES of its size.
void set_console_environment(std::vector<std::string>& env, const ChildConsole& console);

class ConsoleChannel {
 public:
  // A channel of the console's kind; nothing when the host has none to
  // give.
  static std::unique_ptr<ConsoleChannel> open(host::Host& host, ChildConsole console);
  ~ConsoleChannel();
  ConsoleChannel(const ConsoleChannel&) = delete;
  ConsoleChannel& operator=(const ConsoleChannel&) = delete;

  bool controlling() const { return console_.controlling(); }
  // Where the child's standard output and error go: the terminal it opens
  // (terminal_path) or our copy of its end.
  host::Redirect child_handle() const;
  // The device a controlling console's child opens; empty otherwise.
  const std::string& terminal_path() const { return terminal_path_; }
  // Once the child has its copy, ours goes: the child's end then reads as
  // closed when the child (and whatever it started) is done with it.
  void close_child_end();

  // What to wait on for the child's output.
  int fd() const { return ours_; }
  // Passes what the child wrote, UTF-8 decoded into code page 437 ('?'
  // for what has no glyph), at most `limit` bytes of it; false once the
  // child's end has no writer left. `passed` tells whether anything came.
  bool pass_some(Machine& machine, size_t limit, bool& passed);
  // What an unfinished UTF-8 sequence at the end becomes.
  void finish(Machine& machine);
  // Input for the child, as typed on its terminal.
  void type(std::string_view bytes);

 private:
  ConsoleChannel(host::Host& host, ChildConsole console, int ours, int child_end, std::string terminal_path)
      : host_(host), console_(std::move(console)), ours_(ours), child_end_(child_end),
        terminal_path_(std::move(terminal_path)) {}
  void pass(Machine& machine);

  host::Host& host_;
  ChildConsole console_;
  int ours_ = -1;
  int child_end_ = -1;
  std::string terminal_path_;
  Utf8Decoder decoder_;
  std::string decoded_;
};

}  // namespace dos
