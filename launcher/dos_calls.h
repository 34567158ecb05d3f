// The DOS, EMS and XMS calls of the swapping launcher, as registers through
// the machine's interrupts, the way its code would make them.
#pragma once

#include <cstdint>
#include <string>

#include "dos/function_numbers.h"
#include "dos/machine.h"

namespace zymlan::launcher {

dos::Registers int21(dos::Machine& machine, dos::Registers regs);
dos::Registers int67(dos::Machine& machine, dos::Registers regs);
// A call of the XMS entry point.
dos::Registers xms_call(dos::Machine& machine, dos::FarPtr entry, dos::Registers regs);

// A text for a DOS call that takes a name at DS:DX: it is put in the
// scratch place at `at` and the registers point at it.
void put_name(dos::Machine& machine, dos::FarPtr at, const std::string& name, dos::Registers& regs);

// The handful that several places use.
bool dos_close(dos::Machine& machine, uint16_t handle);
// The name is the NUL-terminated text at `name`.
bool dos_delete(dos::Machine& machine, dos::FarPtr name);
bool ems_map(dos::Machine& machine, uint16_t handle, uint16_t logical_page);
bool ems_release(dos::Machine& machine, uint16_t handle);
bool xms_free(dos::Machine& machine, dos::FarPtr entry, uint16_t handle);
// Reads or writes `count` bytes at `at` on a handle; true only when all of
// them were moved.
bool dos_read(dos::Machine& machine, uint16_t handle, dos::FarPtr at, uint16_t count);
bool dos_write(dos::Machine& machine, uint16_t handle, dos::FarPtr at, uint16_t count);

}  // namespace zymlan::launcher
