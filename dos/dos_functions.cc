#include "dos/dos_functions.h"

#include "dos/dos_function_groups.h"
#include "dos/machine.h"

namespace dos {
namespace {

constexpr uint16_t kInvalidFunction = 0x0001;

constexpr uint16_t kMultitaskerQuery = 0x514D;

// The host clock is the machine's date: a date is never set, only checked
// as DOS checks it (AL = FFh for a date it refuses, 00h otherwise). A
// multitasker's presence query, which uses an impossible date, is therefore
// refused as plain DOS refuses it, unless a multitasker is set up to answer.
void set_date(Machine& machine, Registers& regs) {
  if (regs.cx == kMultitaskerQuery && regs.dx == kMultitaskerQuery && machine.video().multitasker()) {
    regs.set_al(0x00);
    return;
  }
  const uint16_t year = regs.cx;
  const uint8_t month = regs.dh();
  const uint8_t day = regs.dl();
  const bool valid = year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
  regs.set_al(valid ? 0x00 : 0xFF);
}

void get_version(const Machine& machine, Registers& regs) {
  regs.set_al(machine.dos_version().major);
  regs.set_ah(machine.dos_version().minor);
  regs.bx = 0;
  regs.cx = 0;
}

void set_vector(Machine& machine, const Registers& regs) {
  machine.arena().interrupts.set_vector(regs.al(), FarPtr{regs.ds, regs.dx});
}

void get_vector(Machine& machine, Registers& regs) {
  const FarPtr vector = machine.arena().interrupts.get_vector(regs.al());
  regs.es = vector.segment;
  regs.bx = vector.offset;
}

}  // namespace

void dos_functions(Machine& machine, Registers& regs) {
  regs.set_carry(false);
  switch (regs.ah()) {
    case dos_function::kSetVector:
      set_vector(machine, regs);
      return;
    case dos_function::kGetVector:
      get_vector(machine, regs);
      return;
    case 0x29:
      return parse_file_name(machine, regs);
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x44:
    case 0x5A:
      return file_functions(machine, regs);
    case 0x48:
    case 0x49:
    case 0x4A:
      return memory_functions(machine, regs);
    case 0x4B:
    case 0x4C:
    case 0x4D:
      return exec_functions(machine, regs);
    case 0x52: {  // list of lists into ES:BX; the word before it is the first MCB
      const FarPtr list = machine.arena().blocks.list_of_lists();
      regs.es = list.segment;
      regs.bx = list.offset;
      return;
    }
    case 0x62:  // current PSP into BX
      regs.bx = machine.arena().blocks.current_psp();
      return;
    case dos_function::kSetDate:
      set_date(machine, regs);
      return;
    case dos_function::kGetVersion:
      get_version(machine, regs);
      return;
    default:
      regs.ax = kInvalidFunction;
      regs.set_carry(true);
      return;
  }
}

}  // namespace dos
