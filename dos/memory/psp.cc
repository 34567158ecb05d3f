#include "dos/memory/psp.h"

#include <algorithm>
#include <utility>

namespace dos {

namespace {

constexpr uint8_t kUnusedHandle = 0xFF;
constexpr uint8_t kCarriageReturn = 0x0D;
// Handles 0 to 4 (input, output, error, auxiliary, printer) point at these
// entries of the system file table.
constexpr uint8_t kStandardHandles[] = {0x01, 0x01, 0x01, 0x00, 0x02};
constexpr uint16_t kFcbNameLength = 11;

}  // namespace

void Psp::initialize(uint16_t memory_top, uint16_t parent) {
  for (uint8_t& byte : memory_.bytes(FarPtr{segment_, 0}, kBytes)) byte = 0;
  memory_.write8(segment_, kInt20Offset, 0xCD);
  memory_.write8(segment_, kInt20Offset + 1, 0x20);
  set_memory_top(memory_top);
  set_parent(parent);
  for (uint16_t i = 0; i < kHandleTableLength; ++i) {
    const uint8_t entry = i < std::size(kStandardHandles) ? kStandardHandles[i] : kUnusedHandle;
    memory_.write8(segment_, static_cast<uint16_t>(kHandleTableOffset + i), entry);
  }
  memory_.write16(segment_, kHandleCountOffset, kHandleTableLength);
  memory_.write16(segment_, kHandlePointerOffset, kHandleTableOffset);
  memory_.write16(segment_, kHandlePointerOffset + 2, segment_);
  memory_.write8(segment_, kDosCallOffset, 0xCD);
  memory_.write8(segment_, kDosCallOffset + 1, 0x21);
  memory_.write8(segment_, kDosCallOffset + 2, 0xCB);
  for (const uint16_t fcb : {kFcb1Offset, kFcb2Offset}) {
    for (uint16_t i = 1; i <= kFcbNameLength; ++i) {
      memory_.write8(segment_, static_cast<uint16_t>(fcb + i), ' ');
    }
  }
  set_command_tail("");
}

void Psp::save_exit_vectors(FarPtr terminate, FarPtr ctrl_break, FarPtr critical_error) {
  const std::pair<uint16_t, FarPtr> fields[] = {{kTerminateVectorOffset, terminate},
                                                {kBreakVectorOffset, ctrl_break},
                                                {kCriticalVectorOffset, critical_error}};
  for (const auto& [offset, vector] : fields) {
    memory_.write16(segment_, offset, vector.offset);
    memory_.write16(segment_, static_cast<uint16_t>(offset + 2), vector.segment);
  }
}

FarPtr Psp::saved_vector(uint16_t field_offset) const {
  return FarPtr{memory_.read16(segment_, static_cast<uint16_t>(field_offset + 2)),
                memory_.read16(segment_, field_offset)};
}

std::string Psp::command_tail() const {
  const uint16_t length = std::min<uint16_t>(memory_.read8(segment_, kTailLengthOffset),
                                             kMaxTailLength);
  std::string tail;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t c = memory_.read8(segment_, static_cast<uint16_t>(kTailTextOffset + i));
    if (c == kCarriageReturn) break;
    tail.push_back(static_cast<char>(c));
  }
  return tail;
}

void Psp::set_command_tail(std::string_view tail) {
  tail = tail.substr(0, std::min(tail.find_first_of(std::string_view("\r\0", 2)), tail.size()));
  tail = tail.substr(0, std::min<size_t>(tail.size(), kMaxTailLength));
  memory_.write8(segment_, kTailLengthOffset, static_cast<uint8_t>(tail.size()));
  uint16_t at = kTailTextOffset;
  for (const char c : tail) memory_.write8(segment_, at++, static_cast<uint8_t>(c));
  memory_.write8(segment_, at, kCarriageReturn);
}

}  // namespace dos
