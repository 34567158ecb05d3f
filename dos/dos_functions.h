// DOS's own services behind interrupt 21h, for the programs that call them
// by function number (AH) in registers. The machine installs the handler
// at start; a program may hook the vector as it would on DOS.
#pragma once

#include "dos/function_numbers.h"
#include "dos/registers.h"

namespace dos {

class Machine;

// The handler for vector 21h. Functions it does not serve answer as DOS does
// for an unknown function: carry set, AX = 1 (invalid function).
void dos_functions(Machine& machine, Registers& regs);

}  // namespace dos
