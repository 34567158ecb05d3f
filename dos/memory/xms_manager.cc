#include "dos/memory/xms_manager.h"

#include <algorithm>
#include <cstring>

#include "dos/function_numbers.h"

namespace dos {
namespace {

constexpr uint16_t kMaxHandles = 32;
constexpr uint32_t kKiB = 1024;

}  // namespace

XmsMove XmsMove::read(const Memory& memory, FarPtr at) {
  auto field = [&](uint16_t offset) { return FarPtr{at.segment, static_cast<uint16_t>(at.offset + offset)}; };
  XmsMove out;
  out.length = memory.read32(field(kLengthOffset));
  out.source_handle = memory.read16(field(kSourceHandleOffset));
  out.source_offset = memory.read32(field(kSourceOffset));
  out.destination_handle = memory.read16(field(kDestinationHandleOffset));
  out.destination_offset = memory.read32(field(kDestinationOffset));
  return out;
}

void XmsMove::write(Memory& memory, FarPtr at) const {
  auto field = [&](uint16_t offset) { return FarPtr{at.segment, static_cast<uint16_t>(at.offset + offset)}; };
  memory.write32(field(kLengthOffset), length);
  memory.write16(field(kSourceHandleOffset), source_handle);
  memory.write32(field(kSourceOffset), source_offset);
  memory.write16(field(kDestinationHandleOffset), destination_handle);
  memory.write32(field(kDestinationOffset), destination_offset);
}

void XmsManager::install(InterruptTable& table) {
  if (!options_.present) return;
  entry_ = table.install_handler([this](Registers& regs) { call(regs); });
  const FarPtr previous = table.get_vector(kMultiplexVector);
  const FarPtr entry = entry_;
  table.set_vector(kMultiplexVector, table.install_handler([&table, previous, entry](Registers& regs) {
    if (regs.ax == kInstalledCheck) {
      regs.set_al(kInstalled);
    } else if (regs.ax == kEntryPointQuery) {
      regs.es = entry.segment;
      regs.bx = entry.offset;
    } else {
      table.call(previous, regs);
    }
  }));
}

uint16_t XmsManager::free_kib() const {
  uint32_t used = 0;
  for (const auto& [handle, bytes] : blocks_) used += static_cast<uint32_t>(bytes.size() / kKiB);
  return static_cast<uint16_t>(options_.kib - std::min<uint32_t>(used, options_.kib));
}

void XmsManager::call(Registers& regs) {
  XmsError error = XmsError::none;
  switch (regs.ah()) {
    case xms_function::kVersion:
      regs.ax = options_.version;
      regs.bx = 0;
      regs.dx = 0;  // no high memory area
      return;
    case xms_function::kFreeSpace:  // largest free block and total free, KiB
      regs.ax = free_kib();
      regs.dx = free_kib();
      return;
    case xms_function::kAllocate: {
      if (options_.refuse_allocation || regs.dx > free_kib()) {
        error = XmsError::out_of_memory;
        break;
      }
      if (blocks_.size() >= kMaxHandles) {
        error = XmsError::out_of_handles;
        break;
      }
      uint16_t handle = 1;
      while (blocks_.contains(handle)) ++handle;
      blocks_[handle].assign(uint32_t{regs.dx} * kKiB, 0);
      regs.dx = handle;
      break;
    }
    case xms_function::kFree:
      if (blocks_.erase(regs.dx) == 0) error = XmsError::invalid_handle;
      break;
    case xms_function::kMove:
      error = move(XmsMove::read(memory_, FarPtr{regs.ds, regs.si}));
      break;
    default:
      error = XmsError::not_implemented;
      break;
  }
  regs.ax = error == XmsError::none ? 1 : 0;
  if (error != XmsError::none) regs.set_bl(static_cast<uint8_t>(error));
}

std::span<uint8_t> XmsManager::reach(uint16_t handle, uint32_t offset, uint32_t length, bool& handle_ok) {
  if (handle == 0) {
    handle_ok = true;
    const FarPtr at{static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset)};
    if (at.linear() + uint64_t{length} > Memory::kSize) return {};
    return memory_.linear_bytes(at.linear(), length);
  }
  const auto it = blocks_.find(handle);
  handle_ok = it != blocks_.end();
  if (!handle_ok || uint64_t{offset} + length > it->second.size()) return {};
  return std::span<uint8_t>(it->second).subspan(offset, length);
}

XmsError XmsManager::move(const XmsMove& request) {
  ++move_calls_;
  if (options_.fail_move_at != 0 && move_calls_ == options_.fail_move_at) return XmsError::invalid_length;
  if (request.length % 2 != 0) return XmsError::invalid_length;
  bool handle_ok = false;
  std::span<uint8_t> from = reach(request.source_handle, request.source_offset, request.length, handle_ok);
  if (!handle_ok) return XmsError::invalid_source_handle;
  if (from.size() != request.length) return XmsError::invalid_source_offset;
  std::span<uint8_t> to =
      reach(request.destination_handle, request.destination_offset, request.length, handle_ok);
  if (!handle_ok) return XmsError::invalid_destination_handle;
  if (to.size() != request.length) return XmsError::invalid_destination_offset;
  if (request.length > 0) std::memmove(to.data(), from.data(), request.length);
  return XmsError::none;
}

}  // namespace dos
