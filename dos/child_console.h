// The console of a child started in full-screen mode: a pseudo-terminal
// whose output the machine reads while it waits for the child and passes,
// byte by byte, through interrupt 29h, as DOS hands a program's console
// output to its fast console service. The child never writes to our
// terminal, so nothing it sends (escape sequences included) reaches it raw.
#pragma once

#include <memory>
#include <string>

#include "dos/cp437.h"
#include "dos/host/host.h"

namespace dos {

class Machine;

struct ChildConsole {
  int columns = 76;
  int rows = 15;
};

class ConsolePty {
 public:
  // A pseudo-terminal of the console's size; nothing when the host has none
  // to give.
  static std::unique_ptr<ConsolePty> open(host::Host& host, ChildConsole size);
  ~ConsolePty();
  ConsolePty(const ConsolePty&) = delete;
  ConsolePty& operator=(const ConsolePty&) = delete;

  // The child's end, for its standard output and error.
  int child_end() const { return slave_; }
  // Once the child has its copy, ours goes: the child's end then reads as
  // closed when the child (and whatever it started) is done with it.
  void close_child_end();

  // Passes what the child writes, UTF-8 decoded into code page 437 ('?'
  // for what has no glyph), to interrupt 29h until the child `pid` has
  // ended; how it ended. A stop (Ctrl-Break from a signal) ends the child.
  host::Outcome<host::ChildState> pass_output(Machine& machine, int pid);

 private:
  ConsolePty(host::Host& host, int master, int slave) : host_(host), master_(master), slave_(slave) {}
  // Reads what is there, at most `limit` bytes; false once the child's end
  // has no writer left.
  bool read_some(Machine& machine, size_t limit);

  host::Host& host_;
  int master_ = -1;
  int slave_ = -1;
  Utf8Decoder decoder_;
  std::string decoded_;
};

}  // namespace dos
