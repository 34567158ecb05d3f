// The critical-error handler of one path examination: vector 24h points at
// it from construction to destruction, and the vector found before is put
// back on every path.
#pragma once

#include <cstdint>

#include "dos/machine.h"

namespace zymlan::launcher {

class CriticalErrorGuard {
 public:
  // Clears `seen`; the handler sets it to 1 and answers "ignore", so no
  // prompt ever appears while the guard lives.
  CriticalErrorGuard(dos::Machine& machine, uint16_t& seen);
  ~CriticalErrorGuard();
  CriticalErrorGuard(const CriticalErrorGuard&) = delete;
  CriticalErrorGuard& operator=(const CriticalErrorGuard&) = delete;

 private:
  dos::InterruptTable& table_;
  dos::FarPtr saved_;
  dos::FarPtr handler_;
};

}  // namespace zymlan::launcher
