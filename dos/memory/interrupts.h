// The interrupt vector table in simulated memory and the host-side handlers
// that its vectors can point at.
//
// A handler is a host function placed at a far address of its own in the ROM
// segment. Dispatching an interrupt follows the vector as it is in memory at
// that moment, so a handler is in force exactly while the vector points at it,
// whoever set or restored the vector.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "dos/memory/memory.h"
#include "dos/registers.h"

namespace dos {

using InterruptHandler = std::function<void(Registers&)>;

class InterruptTable {
 public:
  static constexpr uint8_t kCriticalError = 0x24;
  // What a critical-error handler answers in AL.
  static constexpr uint8_t kCriticalIgnore = 0;
  static constexpr uint8_t kCriticalRetry = 1;
  static constexpr uint8_t kCriticalAbort = 2;
  static constexpr uint8_t kCriticalFail = 3;

  // Vectors start at 0000:0000 except 24h, which points at a default handler
  // that answers "fail": nobody is there to answer the question.
  explicit InterruptTable(Memory& memory);

  // 35h and 25h.
  FarPtr get_vector(uint8_t number) const;
  void set_vector(uint8_t number, FarPtr handler);

  // Gives `handler` an address no live handler has. 0000:0000 for an empty
  // handler or when the ROM segment has no address left.
  FarPtr install_handler(InterruptHandler handler);
  // False if no handler lives at `address`. Vectors still pointing there then
  // dispatch nothing.
  bool remove_handler(FarPtr address);

  // Runs the handler at `address` (a handler chaining to the one it replaced
  // uses this). False when there is none.
  bool call(FarPtr address, Registers& regs) const;
  // Runs the handler the vector points at now; false when it points at no
  // handler of ours.
  bool dispatch(uint8_t number, Registers& regs) const { return call(get_vector(number), regs); }

 private:
  static constexpr uint16_t kFirstHandlerOffset = 0x1000;
  static constexpr uint8_t kIret = 0xCF;

  Memory& memory_;
  std::map<uint16_t, std::shared_ptr<const InterruptHandler>> handlers_;
  // Addresses are handed out in a cycle, so a freed one comes back only after
  // all others: a stale vector is unlikely to meet a new handler.
  uint16_t next_offset_ = kFirstHandlerOffset;
};

}  // namespace dos
