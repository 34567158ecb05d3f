// CLS: clears a terminal with its own clear-screen string; output that goes
// into a file or a pipe gets nothing, so a redirected answer stays clean.
#include <unistd.h>

#include <string>

#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

// Last: its capability macros (`lines`, `columns`, ...) would rewrite our names.
#include <term.h>

namespace dos::shell {
namespace {

// The terminal's clear-screen string from terminfo; the ANSI one for a
// terminal that terminfo does not know.
std::string clear_string(int fd) {
  std::string out = "\x1b[H\x1b[2J";
  TERMINAL* previous = cur_term;
  int status = 0;
  if (setupterm(nullptr, fd, &status) == 0) {
    char name[] = "clear";
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0') out = value;
    TERMINAL* ours = set_curterm(previous);
    del_curterm(ours);
  }
  return out;
}

}  // namespace

void cls_command(Interpreter&, std::string_view, const Io& io) {
  if (::isatty(io.output) != 1) return;
  write_bytes(io.output, clear_string(io.output));
}

}  // namespace dos::shell
