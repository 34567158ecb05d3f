#include "launcher/critical_error_guard.h"

#include <utility>

namespace launcher {

CriticalErrorGuard::CriticalErrorGuard(dos::Machine& machine, uint16_t& seen)
    : machine_(machine), saved_(machine.drives().on_not_ready) {
  seen = 0;
  machine_.drives().on_not_ready = [&seen](char) { seen = 1; };
}

CriticalErrorGuard::~CriticalErrorGuard() { machine_.drives().on_not_ready = std::move(saved_); }

}  // namespace launcher
