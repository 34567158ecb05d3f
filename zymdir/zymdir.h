// The staging directory utility: creates a base directory and one numbered
// subdirectory per line, then prints the option text that names the base.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "dos/machine.h"

namespace zymdir {

// Exit status of a run that reached the directory steps with a failure.
constexpr int kExitSomeFailed = 1;

// Runs the utility on `args` (without the program name), writing to `out`.
// Returns the exit status: 0 for the usage text, 0 when every directory was
// created or already was a directory, else kExitSomeFailed.
int run(dos::Machine& machine, std::span<const std::string> args, std::FILE* out);

}  // namespace zymdir
