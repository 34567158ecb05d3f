// What the programs of the built-in drive (FIND, SORT, MORE) share: their
// standard handles and the machine each runs on.
#pragma once

#include <string>
#include <string_view>

#include "dos/machine.h"
#include "dos/programs/text_input.h"

namespace dos::programs {

// A filter's standard handles: its input as DOS text, and the descriptors
// that its output and its messages go to (written with shell::write_bytes:
// DOS bytes into a file, the host's text to a terminal or pipe).
struct Streams {
  TextInput input;
  int output = 1;
  int error = 2;
};

// The command tail as DOS hands it over: the arguments after the program's
// name, joined by blanks (the interpreter gives the tail whole).
std::string command_tail(int argc, char** argv);

// The machine of a program run in this process: its environment and
// working directory, Z: being the directory the program lies in. No keys
// unless `keys` asks for the terminal on standard input; the terminal's
// modes and the signals are left alone.
MachineOptions program_options(bool keys);

// Standard input as DOS text, for a program on `machine`.
TextInput standard_input(Machine& machine);

}  // namespace dos::programs
