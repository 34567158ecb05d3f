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
    case dos_function::kParseFileName:
      return parse_file_name(machine, regs);
    case dos_function::kCreate:
    case dos_function::kOpen:
    case dos_function::kClose:
    case dos_function::kRead:
    case dos_function::kWrite:
    case dos_function::kDelete:
    case dos_function::kSeek:
    case dos_function::kDeviceControl:
    case dos_function::kCreateUnique:
      return file_functions(machine, regs);
    case dos_function::kAllocate:
    case dos_function::kFree:
    case dos_function::kResize:
      return memory_functions(machine, regs);
    case dos_function::kExec:
    case dos_function::kExit:
    case dos_function::kReturnCode:
      return exec_functions(machine, regs);
    case dos_function::kListOfLists: {  // the word before it is the first MCB
      const FarPtr list = machine.arena().blocks.list_of_lists();
      regs.es = list.segment;
      regs.bx = list.offset;
      return;
    }
    case dos_function::kCurrentPsp:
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
