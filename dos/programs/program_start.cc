/*
 * Prepares what a filter's main needs before it runs: the tail rebuilt from argv, the options its
 * Machine is built with, and standard input wrapped as text. The options come first, since
 * standard_input needs a constructed Machine for its host.
 */
#include "dos/programs/program_start.h"

#include "dos/shell/output.h"

namespace dos::programs {

std::string command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

MachineOptions program_options(bool keys) {
  MachineOptions options = Machine::host_options();
  // "/opt/dos/FIND.EXE" gives "/opt/dos"; an empty path leaves host_options' directory in place.
  if (!options.program_host_path.empty())
    options.builtin_dir = options.program_host_path.substr(0, options.program_host_path.rfind('/'));
  using Source = bios::KeyboardOptions::Source;
  options.keyboard = bios::KeyboardOptions{keys ? Source::automatic : Source::none, -1, false, 50};
  options.raw_terminal = false;
  // What the programs write goes straight to their output, never through
  // the display.
  options.video.terminal_fd = -1;
  return options;
}

TextInput standard_input(Machine& machine) {
  host::Host& host = machine.host();
  return TextInput(File(host::kStandardInput, host), shell::carries_host_text(host, host::kStandardInput));
}

}  // namespace dos::programs
