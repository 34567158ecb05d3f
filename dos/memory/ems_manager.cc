#include "dos/memory/ems_manager.h"

#include <algorithm>
#include <utility>

#include "dos/function_numbers.h"

namespace dos {
namespace {

constexpr uint16_t kMaxHandles = 255;

}  // namespace

void EmsManager::install(InterruptTable& table) {
  if (!options_.present) return;
  const FarPtr entry = table.install_handler([this](Registers& regs) { handle(regs); });
  table.set_vector(kVector, entry);
  for (uint16_t i = 0; i < sizeof kDeviceName - 1; ++i) {
    memory_.write8(entry.segment, static_cast<uint16_t>(kNameOffset + i),
                   static_cast<uint8_t>(kDeviceName[i]));
  }
}

uint16_t EmsManager::free_pages() const {
  size_t used = 0;
  for (const auto& [number, pages] : handles_) used += pages.size();
  return static_cast<uint16_t>(options_.pages - std::min<size_t>(used, options_.pages));
}

void EmsManager::handle(Registers& regs) {
  EmsStatus status = EmsStatus::ok;
  switch (regs.ah()) {
    case ems_function::kStatus:
      break;
    case ems_function::kFrameSegment:
      regs.bx = kEmsFrameSegment;
      break;
    case ems_function::kPageCounts:  // unallocated and total
      regs.bx = free_pages();
      regs.dx = options_.pages;
      break;
    case ems_function::kAllocate: {
      uint16_t handle = 0;
      status = allocate(regs.bx, handle);
      if (status == EmsStatus::ok) regs.dx = handle;
      break;
    }
    case ems_function::kMap:
      status = map(regs.al(), regs.bx, regs.dx);
      break;
    case ems_function::kDeallocate:
      status = deallocate(regs.dx);
      break;
    case ems_function::kVersion:
      regs.set_al(options_.version);
      break;
    default:
      status = EmsStatus::undefined_function;
      break;
  }
  regs.set_ah(static_cast<uint8_t>(status));
}

EmsStatus EmsManager::allocate(uint16_t pages, uint16_t& handle) {
  if (pages == 0) return EmsStatus::zero_pages;
  if (options_.refuse_allocation || pages > free_pages()) {
    return pages > options_.pages ? EmsStatus::not_enough_total_pages : EmsStatus::not_enough_free_pages;
  }
  // Handle 0 belongs to the operating system.
  for (uint16_t number = 1; number <= kMaxHandles; ++number) {
    if (handles_.contains(number)) continue;
    handles_[number].assign(pages, std::vector<uint8_t>(kPageBytes, 0));
    handle = number;
    return EmsStatus::ok;
  }
  return EmsStatus::no_more_handles;
}

EmsStatus EmsManager::map(uint8_t physical, uint16_t logical, uint16_t handle) {
  ++map_calls_;
  if (options_.fail_map_at != 0 && map_calls_ == options_.fail_map_at) return EmsStatus::internal_error;
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return EmsStatus::invalid_handle;
  if (physical >= kPhysicalPages) return EmsStatus::physical_page_out_of_range;
  if (logical != kUnmapPage && logical >= it->second.size()) return EmsStatus::logical_page_out_of_range;
  write_back(physical);
  if (logical == kUnmapPage) return EmsStatus::ok;
  const std::vector<uint8_t>& page = it->second[logical];
  std::span<uint8_t> frame = memory_.linear_bytes(frame_address(physical), kPageBytes);
  std::copy(page.begin(), page.end(), frame.begin());
  mapped_[physical] = Mapping{handle, logical};
  is_mapped_[physical] = true;
  return EmsStatus::ok;
}

void EmsManager::write_back(uint8_t physical) {
  if (!is_mapped_[physical]) return;
  is_mapped_[physical] = false;
  const auto it = handles_.find(mapped_[physical].handle);
  if (it == handles_.end()) return;
  std::span<const uint8_t> frame =
      std::as_const(memory_).linear_bytes(frame_address(physical), kPageBytes);
  std::copy(frame.begin(), frame.end(), it->second[mapped_[physical].page].begin());
}

EmsStatus EmsManager::deallocate(uint16_t handle) {
  if (handles_.erase(handle) == 0) return EmsStatus::invalid_handle;
  for (uint8_t physical = 0; physical < kPhysicalPages; ++physical) {
    if (is_mapped_[physical] && mapped_[physical].handle == handle) is_mapped_[physical] = false;
  }
  return EmsStatus::ok;
}

}  // namespace dos
