// The fixed texts the utility prints.
#pragma once

#include <string_view>

#include "zymdir/printer.h"

namespace zymdir {

void print_usage(Printer& out);
// Follows the usage text when the base directory is too long.
void print_length_limit(Printer& out);
// What the operator puts in the menu definitions or the ZYM variable.
void print_option_text(Printer& out, const char* base);

}  // namespace zymdir
