// The host options of a program that may show the display: apart from the
// machine itself, so that one that never does (the interpreter) links none
// of the code that reads and uses terminal descriptions.
#include "dos/bios/terminal_caps.h"
#include "dos/machine.h"

namespace dos {

MachineOptions Machine::host_options() {
  MachineOptions out = text_host_options();
  host::Host& host = *host::posix_host();
  if (host.is_terminal(host::kStandardOutput)) {
    // The display fills the terminal's height; without colours it is the
    // monochrome one.
    out.video.terminal_fd = host::kStandardOutput;
    if (std::optional<host::TerminalSize> size = host.terminal_size(host::kStandardOutput)) out.video.rows = size->rows;
    std::optional<bios::TerminalCaps> caps = bios::TerminalCaps::load({});
    out.video.mode = caps && caps->has_colour() ? bios::kColorTextMode : bios::kMonoTextMode;
    out.video.load_caps = &bios::TerminalCaps::load;
  }
  return out;
}

}  // namespace dos
