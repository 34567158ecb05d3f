// SORT, the program Z:\SORT.EXE: the lines of standard input in the order of
// the country's collating sequence, on standard output.
//   SORT [/R] [/+n]
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/machine.h"
#include "dos/programs/program_start.h"

namespace dos::programs {

// Sorts lines as SORT does: by the collating weights of their characters
// from column `column` (1 is the first) on, case and accents not counting;
// a line that ends before that column weighs as 256 blanks. Lines that
// weigh alike keep their order; `reverse` gives the whole order backwards.
void sort_lines(std::vector<std::string>& lines, size_t column, bool reverse);

// Runs SORT with the command tail; the result is the errorlevel (1 for a
// bad command tail).
int run_sort(Machine& machine, std::string_view tail, Streams& io);

}  // namespace dos::programs
