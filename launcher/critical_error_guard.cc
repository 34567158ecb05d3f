#include "launcher/critical_error_guard.h"

namespace zymlan::launcher {

using dos::InterruptTable;

CriticalErrorGuard::CriticalErrorGuard(dos::Machine& machine, uint16_t& seen)
    : table_(machine.arena().interrupts), saved_(table_.get_vector(InterruptTable::kCriticalError)) {
  seen = 0;
  handler_ = table_.install_handler([&seen](dos::Registers& regs) {
    seen = 1;
    regs.set_al(InterruptTable::kCriticalIgnore);
  });
  // With no address left for it, the handler in force stays: better a
  // "fail" answer than a vector into nowhere.
  if (handler_ != dos::FarPtr{}) table_.set_vector(InterruptTable::kCriticalError, handler_);
}

CriticalErrorGuard::~CriticalErrorGuard() {
  if (handler_ == dos::FarPtr{}) return;
  table_.set_vector(InterruptTable::kCriticalError, saved_);
  table_.remove_handler(handler_);
}

}  // namespace zymlan::launcher
