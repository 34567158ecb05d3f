// CLS: clears a terminal with its own clear-screen string; output that goes
// into a file or a pipe gets nothing, so a redirected answer stays clean.
#include <string>

#include "dos/host/terminfo.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

// The terminal's clear-screen string from terminfo; the ANSI one for a
// terminal that terminfo does not know.
std::string clear_string(int fd) {
  std::optional<host::Terminfo> entry = host::load_terminfo({}, fd);
  std::string clear = entry ? entry->string_of("clear") : std::string();
  return clear.empty() ? std::string("\x1b[H\x1b[2J") : clear;
}

}  // namespace

void cls_command(Interpreter&, std::string_view, const Io& io) {
  if (!io.host->is_terminal(io.output)) return;
  write_bytes(*io.host, io.output, clear_string(io.output));
}

}  // namespace dos::shell
