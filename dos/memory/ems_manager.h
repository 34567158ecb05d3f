// The expanded memory manager behind interrupt 67h: pages kept on the host,
// seen through the page frame at kEmsFrameSegment in the address space.
// Its device header carries the name "EMMXXXX0" at offset 10 of the
// segment that vector 67h points into, which is how programs find it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "dos/memory/interrupts.h"
#include "dos/memory/memory.h"
#include "dos/registers.h"

namespace dos {

// Status codes (AH) the manager answers with.
enum class EmsStatus : uint8_t {
  ok = 0x00,
  internal_error = 0x80,
  invalid_handle = 0x83,
  undefined_function = 0x84,
  no_more_handles = 0x85,
  not_enough_total_pages = 0x87,
  not_enough_free_pages = 0x88,
  zero_pages = 0x89,
  logical_page_out_of_range = 0x8A,
  physical_page_out_of_range = 0x8B,
};

struct EmsOptions {
  bool present = true;
  uint8_t version = 0x40;  // BCD, as function 46h answers: 4.0
  uint16_t pages = 256;    // 16 KiB each: 4 MiB
  // Injected failures: every allocation refused; the n-th call of the map
  // function (44h, unmapping included; counted from 1) fails with an
  // internal error. 0: never.
  bool refuse_allocation = false;
  uint32_t fail_map_at = 0;
};

class EmsManager {
 public:
  static constexpr uint8_t kVector = 0x67;
  static constexpr uint32_t kPageBytes = 0x4000;
  static constexpr uint16_t kPhysicalPages = 4;
  static constexpr uint16_t kUnmapPage = 0xFFFF;
  static constexpr uint16_t kNameOffset = 10;
  static constexpr char kDeviceName[] = "EMMXXXX0";

  EmsManager(Memory& memory, EmsOptions options) : memory_(memory), options_(options) {}
  // Points vector 67h at the manager and writes the device name, when the
  // manager is present.
  void install(InterruptTable& table);

  EmsOptions& options() { return options_; }
  // Pages not allocated to any handle.
  uint16_t free_pages() const;
  size_t open_handles() const { return handles_.size(); }
  uint32_t map_calls() const { return map_calls_; }

  void handle(Registers& regs);

 private:
  struct Mapping {
    uint16_t handle = 0;
    uint16_t page = 0;
  };
  EmsStatus allocate(uint16_t pages, uint16_t& handle);
  EmsStatus map(uint8_t physical, uint16_t logical, uint16_t handle);
  EmsStatus deallocate(uint16_t handle);
  // The frame's copy of a mapped page goes back to the page.
  void write_back(uint8_t physical);
  uint32_t frame_address(uint8_t physical) const {
    return FarPtr{kEmsFrameSegment, 0}.linear() + physical * kPageBytes;
  }

  Memory& memory_;
  EmsOptions options_;
  std::map<uint16_t, std::vector<std::vector<uint8_t>>> handles_;
  Mapping mapped_[kPhysicalPages] = {};
  bool is_mapped_[kPhysicalPages] = {};
  uint32_t map_calls_ = 0;
};

}  // namespace dos
