#include "dos/dos_functions.h"

#include "dos/machine.h"

namespace dos {
namespace {

constexpr uint16_t kInvalidFunction = 0x0001;

// The host clock is the machine's date: a date is never set, only checked
// as DOS checks it (AL = FFh for a date it refuses, 00h otherwise). A
// multitasker's presence query, which uses an impossible date, is therefore
// refused as plain DOS refuses it.
void set_date(Registers& regs) {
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
    case dos_function::kSetDate:
      set_date(regs);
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
