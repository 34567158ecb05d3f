/*
 * Stores vectors as plain words in simulated memory and keeps the host handlers in a map keyed by
 * their offset in the ROM segment. Running one means looking its far address up in that map; the
 * byte stored at the address is not consulted.
 */
#include "dos/memory/interrupts.h"

#include <utility>

namespace dos {

namespace {

constexpr uint32_t vector_address(uint8_t number) { return number * 4u; }

}  // namespace

InterruptTable::InterruptTable(Memory& memory) : memory_(memory) {
  set_vector(kCriticalError,
             install_handler([](Registers& regs) { regs.set_al(kCriticalFail); }));
}

FarPtr InterruptTable::get_vector(uint8_t number) const {
  const uint32_t at = vector_address(number);
  // Offset word first, segment word second: vector 24h has them at linear 0x90 and 0x92.
  return FarPtr{memory_.read16(at + 2), memory_.read16(at)};
}

void InterruptTable::set_vector(uint8_t number, FarPtr handler) {
  const uint32_t at = vector_address(number);
  memory_.write16(at, handler.offset);
  memory_.write16(at + 2, handler.segment);
}

FarPtr InterruptTable::install_handler(InterruptHandler handler) {
  if (!handler) return FarPtr{};
  constexpr uint32_t kSlots = 0x10000u - kFirstHandlerOffset;
  // Each offset from 0x1000 to 0xFFFF is tried at most once, so a full map ends the loop.
  for (uint32_t tried = 0; tried < kSlots; ++tried) {
    const uint16_t offset = next_offset_;
    next_offset_ = offset == 0xFFFF ? kFirstHandlerOffset : static_cast<uint16_t>(offset + 1);
    if (handlers_.contains(offset)) continue;
    handlers_.emplace(offset, std::make_shared<const InterruptHandler>(std::move(handler)));
    // A real caller jumping there finds an IRET.
    memory_.write8(kRomSegment, offset, kIret);
    return FarPtr{kRomSegment, offset};
  }
  return FarPtr{};
}

bool InterruptTable::remove_handler(FarPtr address) {
  if (address.segment != kRomSegment) return false;
  return handlers_.erase(address.offset) == 1;
}

bool InterruptTable::call(FarPtr address, Registers& regs) const {
  // Segment and offset must match as given: F001:0FF0 is the same linear address as F000:1000 but
  // finds no handler.
  if (address.segment != kRomSegment) return false;
  const auto it = handlers_.find(address.offset);
  if (it == handlers_.end()) return false;
  // Held here, so that a handler may remove itself while it runs.
  const std::shared_ptr<const InterruptHandler> handler = it->second;
  (*handler)(regs);
  return true;
}

}  // namespace dos
