// The groups of DOS functions behind interrupt 21h, one file each, and the
// helpers they share. Internal to the handler in dos_functions.cc.
#pragma once

#include <cstdint>
#include <string>

#include "dos/error.h"
#include "dos/function_numbers.h"
#include "dos/memory/memory.h"
#include "dos/registers.h"

namespace dos {

class Machine;

// 48h, 49h, 4Ah.
void memory_functions(Machine& machine, Registers& regs);
// 3Ch to 42h, 44h/0Ah, 5Ah.
void file_functions(Machine& machine, Registers& regs);
// 4Bh, 4Ch, 4Dh.
void exec_functions(Machine& machine, Registers& regs);
// 29h.
void parse_file_name(Machine& machine, Registers& regs);

// The NUL-terminated text at `at`, at most `limit` characters.
std::string read_asciiz(const Memory& memory, FarPtr at, size_t limit = 128);
void write_asciiz(Memory& memory, FarPtr at, const std::string& text);

// Carry set, AX = the error number.
inline void fail(Registers& regs, Error error) {
  regs.ax = static_cast<uint16_t>(number(error));
  regs.set_carry(true);
}

}  // namespace dos
