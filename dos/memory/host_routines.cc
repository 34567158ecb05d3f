/*
 * Keeps host functions in a vector whose index is the routine's number, and finds them again by
 * decoding mark and number from simulated memory.
 */
#include "dos/memory/host_routines.h"

#include <utility>

namespace dos {

uint16_t HostRoutines::install(HostRoutine routine) {
  routines_.push_back(std::move(routine));
  return static_cast<uint16_t>(routines_.size() - 1);
}

HostRoutines::Stub HostRoutines::stub(uint16_t number) {
  // Low byte first, to match read16() in call(): number 0x0102 gives 0F 0B 02 01.
  return Stub{kMark[0], kMark[1], static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
}

bool HostRoutines::call(const Memory& memory, FarPtr at, Registers& regs) const {
  if (memory.read8(at) != kMark[0]) return false;
  if (memory.read8(at.linear() + 1) != kMark[1]) return false;
  const uint16_t number = memory.read16(at.linear() + 2);
  if (number >= routines_.size() || !routines_[number]) return false;
  // A copy, so that the routine may install others while it runs.
  const HostRoutine routine = routines_[number];
  routine(regs);
  return true;
}

}  // namespace dos
