// Host routines that stand for machine code placed in the simulated memory.
//
// A routine is installed once and named by a number; its stub is a few
// bytes that a program copies wherever its code would go. Calling an
// address reads the bytes found there at that moment: a stub runs its
// routine, anything else runs nothing. So a routine is reachable exactly as
// long as its stub lies intact at the address called, as machine code would
// be.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "dos/memory/memory.h"
#include "dos/registers.h"

namespace dos {

using HostRoutine = std::function<void(Registers&)>;

class HostRoutines {
 public:
  // 0F 0B is an undefined instruction (UD2): a processor that met a stub
  // would stop there rather than run on.
  static constexpr std::array<uint8_t, 2> kMark{0x0F, 0x0B};
  static constexpr size_t kStubBytes = kMark.size() + 2;
  using Stub = std::array<uint8_t, kStubBytes>;

  // The routine's number.
  uint16_t install(HostRoutine routine);
  // The bytes that name routine `number`.
  static Stub stub(uint16_t number);
  // Runs the routine whose stub lies at `at`; false when none does.
  bool call(const Memory& memory, FarPtr at, Registers& regs) const;

 private:
  std::vector<HostRoutine> routines_;
};

}  // namespace dos
