// MORE, the program Z:\MORE.COM: standard input on standard output a
// screenful at a time.
//   MORE < [drive:][path]filename
//   command | MORE
#pragma once

#include <string_view>

#include "dos/machine.h"
#include "dos/programs/program_start.h"

namespace dos::programs {

// What run_more gives back when Ctrl-C answered its prompt: the program is
// to end as a Ctrl-C ends a DOS program.
constexpr int kMoreInterrupted = -1;

// Runs MORE: after each screenful, as many rows as the BIOS says the screen
// has less one, "-- More --" on the error handle and a key from the
// machine's keyboard; when no key can come (no terminal on standard
// input, as for every child of the service) it goes on by itself. The
// command tail is not looked at but for /?. The result is the errorlevel.
int run_more(Machine& machine, std::string_view tail, Streams& io);

}  // namespace dos::programs
