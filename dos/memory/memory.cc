#include "dos/memory/memory.h"

#include <algorithm>

namespace dos {

uint8_t Memory::read8(uint32_t linear) const {
  return linear < kSize ? bytes_[linear] : 0;
}

// Little-endian, byte by byte, so that a value straddling the end of the space
// is read or written only where it lies inside. An address already past the
// end is refused first, so that adding to it cannot wrap around to 0.
uint16_t Memory::read16(uint32_t linear) const {
  if (linear >= kSize) return 0;
  return static_cast<uint16_t>(read8(linear) | (read8(linear + 1) << 8));
}

uint32_t Memory::read32(uint32_t linear) const {
  if (linear >= kSize) return 0;
  return read16(linear) | (static_cast<uint32_t>(read16(linear + 2)) << 16);
}

void Memory::write8(uint32_t linear, uint8_t value) {
  if (linear < kSize) bytes_[linear] = value;
}

void Memory::write16(uint32_t linear, uint16_t value) {
  if (linear >= kSize) return;
  write8(linear, static_cast<uint8_t>(value));
  write8(linear + 1, static_cast<uint8_t>(value >> 8));
}

void Memory::write32(uint32_t linear, uint32_t value) {
  if (linear >= kSize) return;
  write16(linear, static_cast<uint16_t>(value));
  write16(linear + 2, static_cast<uint16_t>(value >> 16));
}

std::span<uint8_t> Memory::linear_bytes(uint32_t linear, uint32_t length) {
  if (linear >= kSize) return {};
  return std::span<uint8_t>(bytes_.get() + linear, std::min(length, kSize - linear));
}

std::span<const uint8_t> Memory::linear_bytes(uint32_t linear, uint32_t length) const {
  if (linear >= kSize) return {};
  return std::span<const uint8_t>(bytes_.get() + linear, std::min(length, kSize - linear));
}

}  // namespace dos
