// FIND, the program Z:\FIND.EXE: the lines of files, or of standard input,
// that hold a string.
//   FIND [/V] [/C] [/N] [/I] "string" [[drive:][path]filename[ ...]]
#pragma once

#include <string_view>

#include "dos/machine.h"
#include "dos/programs/program_start.h"

namespace dos::programs {

// The errorlevels FIND ends with.
namespace find_result {
constexpr int found = 0;      // at least one line shown or counted
constexpr int not_found = 1;  // none
constexpr int error = 2;      // a bad command tail, or a file that could not be read
}  // namespace find_result

// Runs FIND with the command tail on the machine's files; the result is
// the errorlevel.
int run_find(Machine& machine, std::string_view tail, Streams& io);

}  // namespace dos::programs
