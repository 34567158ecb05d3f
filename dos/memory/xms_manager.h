// The extended memory manager: found through interrupt 2Fh (4300h answers
// 80h when it is there, 4310h gives its far entry point) and called at that
// entry point with the function in AH. Blocks are kept on the host; a move
// takes handle 0 with a segment:offset address for conventional memory.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "dos/memory/interrupts.h"
#include "dos/memory/memory.h"
#include "dos/registers.h"

namespace dos {

// Error codes (BL) of a failed call, which answers AX = 0.
enum class XmsError : uint8_t {
  none = 0x00,
  not_implemented = 0x80,
  out_of_memory = 0xA0,
  out_of_handles = 0xA1,
  invalid_handle = 0xA2,
  invalid_source_handle = 0xA3,
  invalid_source_offset = 0xA4,
  invalid_destination_handle = 0xA5,
  invalid_destination_offset = 0xA6,
  invalid_length = 0xA7,
};

struct XmsOptions {
  bool present = true;
  uint16_t version = 0x0300;  // BCD, as function 00h answers: 3.0
  uint16_t kib = 4096;
  // Injected failures: every allocation refused; the n-th move (counted
  // from 1) fails. 0: never.
  bool refuse_allocation = false;
  uint32_t fail_move_at = 0;
};

// The move structure that DS:SI points at for function 0Bh.
struct XmsMove {
  static constexpr uint16_t kLengthOffset = 0x00;             // dword
  static constexpr uint16_t kSourceHandleOffset = 0x04;       // word
  static constexpr uint16_t kSourceOffset = 0x06;             // dword
  static constexpr uint16_t kDestinationHandleOffset = 0x0A;  // word
  static constexpr uint16_t kDestinationOffset = 0x0C;        // dword
  static constexpr uint16_t kBytes = 0x10;
  static_assert(kDestinationOffset + 4 == kBytes);

  uint32_t length = 0;
  uint16_t source_handle = 0;
  uint32_t source_offset = 0;  // handle 0: segment in the high word
  uint16_t destination_handle = 0;
  uint32_t destination_offset = 0;

  static XmsMove read(const Memory& memory, FarPtr at);
  void write(Memory& memory, FarPtr at) const;
};

class XmsManager {
 public:
  static constexpr uint8_t kMultiplexVector = 0x2F;
  static constexpr uint16_t kInstalledCheck = 0x4300;
  static constexpr uint16_t kEntryPointQuery = 0x4310;
  static constexpr uint8_t kInstalled = 0x80;

  XmsManager(Memory& memory, XmsOptions options) : memory_(memory), options_(options) {}
  // Gives the entry point an address and answers 4300h and 4310h on
  // interrupt 2Fh, passing every other multiplex call to the vector found
  // there before.
  void install(InterruptTable& table);

  XmsOptions& options() { return options_; }
  FarPtr entry_point() const { return entry_; }
  uint16_t free_kib() const;
  size_t open_handles() const { return blocks_.size(); }
  uint32_t move_calls() const { return move_calls_; }

  void call(Registers& regs);

 private:
  XmsError move(const XmsMove& request);
  // The bytes an address of a move names, or an empty span when it lies
  // outside the block.
  std::span<uint8_t> reach(uint16_t handle, uint32_t offset, uint32_t length, bool& handle_ok);

  Memory& memory_;
  XmsOptions options_;
  FarPtr entry_;
  std::map<uint16_t, std::vector<uint8_t>> blocks_;
  uint32_t move_calls_ = 0;
};

}  // namespace dos
