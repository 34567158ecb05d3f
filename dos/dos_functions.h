// DOS's own services behind interrupt 21h, for the programs that call them
// by function number (AH) in registers. The machine installs the handler
// at start; a program may hook the vector as it would on DOS.
#pragma once

#include <cstdint>

#include "dos/registers.h"

namespace dos {

class Machine;

// DOS function numbers (AH) served here: besides these,
// 29h file-name parsing, 3Ch-42h and 5Ah files on handles, 44h/0Ah remote
// handle, 48h/49h/4Ah memory blocks, 4Bh/4Ch/4Dh EXEC, exit and return
// code, 52h list of lists, 62h current PSP.
namespace dos_function {
constexpr uint8_t kSetVector = 0x25;  // AL = interrupt, DS:DX = handler
constexpr uint8_t kSetDate = 0x2B;
constexpr uint8_t kGetVersion = 0x30;
constexpr uint8_t kGetVector = 0x35;  // AL = interrupt; ES:BX = handler
}  // namespace dos_function

// The handler for vector 21h. Functions it does not serve answer as DOS does
// for an unknown function: carry set, AX = 1 (invalid function).
void dos_functions(Machine& machine, Registers& regs);

}  // namespace dos
