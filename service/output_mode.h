// The output mode, chosen once at start-up.
#pragma once

#include <cstdint>

#include "service/command_line.h"

namespace zymlan {

// Full-screen unless /V was given, or commands are swapped (the service's
// memory, and with it the confinement of a child's output, is then away
// while a child runs), or the output is no terminal that could show the
// screen (a service under a service manager).
bool full_screen_mode(const CommandLine& options, uint16_t swap_setting, bool output_is_terminal);

}  // namespace zymlan
