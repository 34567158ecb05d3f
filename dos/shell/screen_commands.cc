// CLS: clears a terminal with its own clear-screen string; output that goes
// into a file or a pipe gets nothing, so a redirected answer stays clean.
#include <optional>
#include <string>

#include "dos/host/terminfo.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

constexpr int kDefaultRows = 25;

// What clears the terminal on `fd`: its clear-screen string from terminfo,
// the ANSI one for a terminal that terminfo does not know, and for one that
// has no such string (a dumb terminal, as the console that a program of the
// service runs in is) a line feed for each of its rows, which scroll it
// blank.
std::string clear_string(host::Host& host, int fd) {
  std::optional<host::Terminfo> entry = host::load_terminfo({});
  if (!entry) return "\x1b[H\x1b[2J";
  std::string clear = entry->string_of("clear");
  if (!clear.empty()) return clear;
  int rows = kDefaultRows;
  if (std::optional<host::TerminalSize> size = host.terminal_size(fd)) {
    rows = size->rows;
  } else if (entry->number_of("lines") > 0) {
    rows = entry->number_of("lines");
  }
  return std::string(static_cast<size_t>(rows), '\n');
}

}  // namespace

void cls_command(Interpreter&, std::string_view, const Io& io) {
  if (!io.host->host().is_terminal(io.output)) return;
  write_bytes(*io.host, io.output, clear_string(io.host->host(), io.output));
}

}  // namespace dos::shell
