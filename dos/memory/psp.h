// The program segment prefix: the 256 bytes in front of a program that DOS
// fills in, read and written in place in the simulated memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/memory/memory.h"

namespace dos {

class Psp {
 public:
  static constexpr uint16_t kBytes = 0x100;
  static constexpr uint16_t kParagraphs = kBytes / kParagraphBytes;

  // Field offsets.
  static constexpr uint16_t kInt20Offset = 0x00;           // CD 20
  static constexpr uint16_t kMemoryTopOffset = 0x02;       // word, segment
  static constexpr uint16_t kTerminateVectorOffset = 0x0A; // far, int 22h
  static constexpr uint16_t kBreakVectorOffset = 0x0E;     // far, int 23h
  static constexpr uint16_t kCriticalVectorOffset = 0x12;  // far, int 24h
  static constexpr uint16_t kParentOffset = 0x16;          // word, PSP
  static constexpr uint16_t kHandleTableOffset = 0x18;     // 20 bytes
  static constexpr uint16_t kHandleTableLength = 20;
  static constexpr uint16_t kEnvironmentOffset = 0x2C;     // word, segment
  static constexpr uint16_t kHandleCountOffset = 0x32;     // word
  static constexpr uint16_t kHandlePointerOffset = 0x34;   // far
  static constexpr uint16_t kDosCallOffset = 0x50;         // CD 21 CB
  static constexpr uint16_t kFcb1Offset = 0x5C;
  static constexpr uint16_t kFcb2Offset = 0x6C;
  static constexpr uint16_t kTailLengthOffset = 0x80;      // byte
  static constexpr uint16_t kTailTextOffset = 0x81;        // text, then CR
  // The most text the 128-byte tail area holds besides its length and CR.
  static constexpr uint16_t kMaxTailLength = 126;
  static_assert(kHandleTableOffset + kHandleTableLength <= kEnvironmentOffset);
  static_assert(kTailTextOffset + kMaxTailLength + 1 == kBytes);

  Psp(Memory& memory, uint16_t segment) : memory_(memory), segment_(segment) {}

  // Fills the fixed parts as DOS does for a new program: the INT 20h exit,
  // the standard handles 0 to 4 in the handle table, the DOS call, blank file
  // control blocks and an empty command tail.
  void initialize(uint16_t memory_top, uint16_t parent);

  uint16_t segment() const { return segment_; }

  // The first segment after the memory given to the program.
  uint16_t memory_top() const { return memory_.read16(segment_, kMemoryTopOffset); }
  void set_memory_top(uint16_t segment) { memory_.write16(segment_, kMemoryTopOffset, segment); }
  uint16_t parent() const { return memory_.read16(segment_, kParentOffset); }
  void set_parent(uint16_t psp) { memory_.write16(segment_, kParentOffset, psp); }
  uint16_t environment() const { return memory_.read16(segment_, kEnvironmentOffset); }
  void set_environment(uint16_t segment) {
    memory_.write16(segment_, kEnvironmentOffset, segment);
  }

  // The job file table in use: where the handle-table pointer points and
  // how many handles the count allows (normally the 20 bytes at 0x18).
  FarPtr handle_table() const {
    return FarPtr{memory_.read16(segment_, kHandlePointerOffset + 2), memory_.read16(segment_, kHandlePointerOffset)};
  }
  uint16_t handle_count() const { return memory_.read16(segment_, kHandleCountOffset); }

  // The vectors of 22h, 23h and 24h as they were when the program started;
  // DOS puts them back when the program ends.
  void save_exit_vectors(FarPtr terminate, FarPtr ctrl_break, FarPtr critical_error);
  FarPtr saved_vector(uint16_t field_offset) const;

  // The text up to the CR, at most the length byte says and at most 126
  // characters.
  std::string command_tail() const;
  // Stores the text up to its first CR or NUL, cut to 126 characters.
  void set_command_tail(std::string_view tail);

 private:
  Memory& memory_;
  uint16_t segment_;
};

}  // namespace dos
