// The critical-error handler of one path examination: in force from
// construction to destruction, the previous handler put back on every path.
#pragma once

#include <cstdint>
#include <functional>

#include "dos/machine.h"

namespace launcher {

class CriticalErrorGuard {
 public:
  // Clears `seen`; the handler sets it to 1 and answers "ignore", so no
  // prompt ever appears while the guard lives.
  CriticalErrorGuard(dos::Machine& machine, uint16_t& seen);
  ~CriticalErrorGuard();
  CriticalErrorGuard(const CriticalErrorGuard&) = delete;
  CriticalErrorGuard& operator=(const CriticalErrorGuard&) = delete;

 private:
  dos::Machine& machine_;
  std::function<void(char)> saved_;
};

}  // namespace launcher
