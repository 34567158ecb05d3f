// A DOS memory control block: the one-paragraph header in front of every
// memory block, read and written in place in the simulated memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/memory/memory.h"

namespace dos {

class Mcb {
 public:
  static constexpr uint8_t kTypeMore = 0x4D;  // 'M': more blocks follow
  static constexpr uint8_t kTypeLast = 0x5A;  // 'Z': last block of the chain
  static constexpr uint16_t kOwnerFree = 0;
  static constexpr uint16_t kOwnerDos = 0x0008;  // blocks DOS keeps for itself

  // Field offsets within the paragraph.
  static constexpr uint16_t kTypeOffset = 0x00;   // byte
  static constexpr uint16_t kOwnerOffset = 0x01;  // word, PSP segment
  static constexpr uint16_t kSizeOffset = 0x03;   // word, paragraphs
  static constexpr uint16_t kNameOffset = 0x08;   // 8 bytes, NUL-padded
  static constexpr uint16_t kNameLength = 8;
  static_assert(kOwnerOffset == kTypeOffset + 1);
  static_assert(kSizeOffset == kOwnerOffset + 2);
  static_assert(kNameOffset > kSizeOffset + 1);
  static_assert(kNameOffset + kNameLength == kParagraphBytes);

  Mcb(Memory& memory, uint16_t segment) : memory_(memory), segment_(segment) {}

  uint16_t segment() const { return segment_; }
  // The block itself starts in the paragraph after its header.
  uint16_t block_segment() const { return static_cast<uint16_t>(segment_ + 1); }
  // The header after this block; 32 bits so that a size running past the end
  // of the space shows instead of wrapping.
  uint32_t next_segment() const { return segment_ + 1u + size(); }

  uint8_t type() const { return memory_.read8(segment_, kTypeOffset); }
  void set_type(uint8_t type) { memory_.write8(segment_, kTypeOffset, type); }
  bool is_valid() const { return type() == kTypeMore || type() == kTypeLast; }
  bool is_last() const { return type() == kTypeLast; }

  uint16_t owner() const { return memory_.read16(segment_, kOwnerOffset); }
  void set_owner(uint16_t psp) { memory_.write16(segment_, kOwnerOffset, psp); }
  bool is_free() const { return owner() == kOwnerFree; }

  uint16_t size() const { return memory_.read16(segment_, kSizeOffset); }
  void set_size(uint16_t paragraphs) { memory_.write16(segment_, kSizeOffset, paragraphs); }

  // The name up to its first NUL.
  std::string name() const;
  // Stores at most 8 characters, padding with NULs.
  void set_name(std::string_view name);

 private:
  Memory& memory_;
  uint16_t segment_;
};

}  // namespace dos
