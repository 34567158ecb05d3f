// The records of a swapped launch in the simulated memory, as accessor
// classes over their address: SwapControl and BlockDescriptor, the
// resident area at the start of the program block, and where the
// launcher's own data lies in the main block.
#pragma once

#include <cstdint>
#include <string>

#include "dos/memory/memory.h"

namespace zymlan::launcher {

// Paragraphs that stay resident at the start of the program block.
constexpr uint16_t kResidentParagraphs = 0x56;
// Byte offset of the main block's memory from the program block's MCB: the
// MCB paragraph and the resident area.
constexpr uint16_t kMainBlockOffset = 0x0570;
static_assert(kMainBlockOffset == (kResidentParagraphs + 1) * dos::kParagraphBytes);

// Method word bits.
namespace method_bits {
constexpr uint16_t ems = 0x0001;
constexpr uint16_t xms = 0x0002;
constexpr uint16_t file = 0x0004;
constexpr uint16_t xms_first = 0x0010;
constexpr uint16_t hidden_file = 0x0040;
constexpr uint16_t unique_name = 0x0080;
constexpr uint16_t no_reserve = 0x0100;
constexpr uint16_t no_reserve_remote = 0x0200;
constexpr uint16_t keep_environment = 0x4000;
constexpr uint16_t chain = 0x8000;
}  // namespace method_bits

// SwapControl's method byte.
namespace store_method {
constexpr int8_t ems = 1;
constexpr int8_t xms = 2;
constexpr int8_t file = 4;
constexpr int8_t none = -1;
constexpr int8_t code_inside_resident_area = -2;
}  // namespace store_method

class SwapControl {
 public:
  static constexpr uint16_t kXmsEntry = 0;         // far address
  static constexpr uint16_t kFirstExtraMcb = 4;
  static constexpr uint16_t kOwnMcb = 6;
  static constexpr uint16_t kEnvironmentMcb = 8;
  static constexpr uint16_t kKeptMcb = 10;
  static constexpr uint16_t kEmsFrame = 12;
  static constexpr uint16_t kStoreHandle = 14;
  static constexpr uint16_t kExtraCount = 16;
  static constexpr uint16_t kMethod = 18;          // signed byte
  static constexpr uint16_t kSwapFileName = 19;    // 81 bytes, NUL-terminated
  static constexpr uint16_t kSwapFileNameSize = 81;
  static constexpr uint16_t kBytes = 100;
  static_assert(kSwapFileName + kSwapFileNameSize == kBytes);

  SwapControl(dos::Memory& memory, dos::FarPtr at) : memory_(memory), at_(at) {}
  dos::FarPtr address() const { return at_; }

  dos::FarPtr xms_entry() const { return {word(kXmsEntry + 2), word(kXmsEntry)}; }
  void set_xms_entry(dos::FarPtr entry) {
    set_word(kXmsEntry, entry.offset);
    set_word(kXmsEntry + 2, entry.segment);
  }
  uint16_t first_extra_mcb() const { return word(kFirstExtraMcb); }
  void set_first_extra_mcb(uint16_t v) { set_word(kFirstExtraMcb, v); }
  uint16_t own_mcb() const { return word(kOwnMcb); }
  void set_own_mcb(uint16_t v) { set_word(kOwnMcb, v); }
  uint16_t environment_mcb() const { return word(kEnvironmentMcb); }
  void set_environment_mcb(uint16_t v) { set_word(kEnvironmentMcb, v); }
  uint16_t kept_mcb() const { return word(kKeptMcb); }
  void set_kept_mcb(uint16_t v) { set_word(kKeptMcb, v); }
  uint16_t ems_frame() const { return word(kEmsFrame); }
  void set_ems_frame(uint16_t v) { set_word(kEmsFrame, v); }
  uint16_t store_handle() const { return word(kStoreHandle); }
  void set_store_handle(uint16_t v) { set_word(kStoreHandle, v); }
  uint16_t extra_count() const { return word(kExtraCount); }
  void set_extra_count(uint16_t v) { set_word(kExtraCount, v); }
  int8_t method() const { return static_cast<int8_t>(memory_.read8(field(kMethod))); }
  void set_method(int8_t v) { memory_.write8(field(kMethod), static_cast<uint8_t>(v)); }
  std::string swap_file_name() const;
  // Stores at most 80 characters and the terminator.
  void set_swap_file_name(const std::string& name);

  // The whole record to another place (the resident copy).
  void copy_to(dos::FarPtr to) const;

 private:
  dos::FarPtr field(uint16_t offset) const { return {at_.segment, static_cast<uint16_t>(at_.offset + offset)}; }
  uint16_t word(uint16_t offset) const { return memory_.read16(field(offset)); }
  void set_word(uint16_t offset, uint16_t v) { memory_.write16(field(offset), v); }

  dos::Memory& memory_;
  dos::FarPtr at_;
};

class BlockDescriptor {
 public:
  static constexpr uint16_t kBase = 0;
  static constexpr uint16_t kBlockSize = 2;
  static constexpr uint16_t kOffset = 4;
  static constexpr uint16_t kParagraphs = 6;
  static constexpr uint16_t kFollowing = 8;
  static constexpr uint16_t kReserved = 10;  // 6 bytes, never read
  static constexpr uint16_t kBytes = 16;
  static_assert(kReserved + 6 == kBytes);
  static_assert(kBytes == dos::kParagraphBytes);

  BlockDescriptor(dos::Memory& memory, dos::FarPtr at) : memory_(memory), at_(at) {}
  dos::FarPtr address() const { return at_; }

  uint16_t base() const { return word(kBase); }
  uint16_t block_size() const { return word(kBlockSize); }
  uint16_t offset() const { return word(kOffset); }
  uint16_t paragraphs() const { return word(kParagraphs); }
  uint16_t following() const { return word(kFollowing); }
  void set(uint16_t base, uint16_t block_size, uint16_t offset, uint16_t paragraphs, uint16_t following) {
    set_word(kBase, base);
    set_word(kBlockSize, block_size);
    set_word(kOffset, offset);
    set_word(kParagraphs, paragraphs);
    set_word(kFollowing, following);
  }
  // Where the stored memory starts.
  dos::FarPtr source() const { return {base(), offset()}; }

  void copy_to(dos::FarPtr to) const;

 private:
  uint16_t word(uint16_t offset) const {
    return memory_.read16(at_.segment, static_cast<uint16_t>(at_.offset + offset));
  }
  void set_word(uint16_t offset, uint16_t v) {
    memory_.write16(at_.segment, static_cast<uint16_t>(at_.offset + offset), v);
  }

  dos::Memory& memory_;
  dos::FarPtr at_;
};

// Offsets from the PSP of the resident area while a child runs.
namespace resident {
constexpr uint16_t kCallerStack = 0x005C;  // segment, then pointer
constexpr uint16_t kFcb1 = 0x0060;
constexpr uint16_t kFcb2 = 0x0070;
constexpr uint16_t kOwnTail = 0x0080;
constexpr uint16_t kExecBlock = 0x0082;
constexpr uint16_t kStackPointer = 0x0090;
constexpr uint16_t kDivideVector = 0x0092;
constexpr uint16_t kSavedJobFileTable = 0x0096;
constexpr uint16_t kSavedHandleCount = 0x00AA;
constexpr uint16_t kSavedHandlePointer = 0x00AC;
constexpr uint16_t kProgramPath = 0x00B0;
constexpr uint16_t kProgramPathSize = 82;
constexpr uint16_t kTail = 0x0102;
constexpr uint16_t kStackTop = 0x0282;
constexpr uint16_t kControl = 0x0283;
constexpr uint16_t kDescriptor = 0x02E7;
constexpr uint16_t kXmsMove = 0x02F7;
constexpr uint16_t kExecResult = 0x0307;
constexpr uint16_t kExecFlags = 0x0309;
constexpr uint16_t kPrepareBlockAddress = 0x030B;
constexpr uint16_t kPrepareBlock = 0x030E;
constexpr uint16_t kInterruptReturn = 0x03F9;
constexpr uint16_t kResidentExec = 0x03FA;
constexpr uint16_t kSwapIn = 0x04B1;
constexpr uint16_t kSwapInSize = 168;
constexpr uint16_t kEnd = 0x0560;
// What the launch saves and puts back: the bytes it overwrites.
constexpr uint16_t kSavedStart = kCallerStack;
constexpr uint16_t kSavedBytes = kEnd - kSavedStart;

static_assert(kSavedBytes == 1284);
static_assert(kEnd == kResidentParagraphs * dos::kParagraphBytes);
static_assert(kProgramPath + kProgramPathSize == kTail);
static_assert(kTail + 128 == 0x0182 && 0x0182 + 256 == kStackTop);
static_assert(kControl + SwapControl::kBytes == kDescriptor);
static_assert(kDescriptor + BlockDescriptor::kBytes == kXmsMove);
static_assert(kXmsMove + 16 == kExecResult);
static_assert(kPrepareBlock + 235 == kInterruptReturn);
static_assert(kInterruptReturn + 1 == kResidentExec);
static_assert(kSwapIn + kSwapInSize <= kEnd);
}  // namespace resident

// The launcher's own data in the main block (its "data segment"), and the
// paragraph where its swapping code lies, both counted from the PSP. The
// save buffer travels through the store with the rest of the main block.
struct SwapPlacement {
  uint16_t code_paragraph = 0x0060;
  uint16_t data_paragraph = 0x0080;
};
namespace swap_data {
constexpr uint16_t kControl = 0x0000;
constexpr uint16_t kCurrent = 0x0070;
constexpr uint16_t kNext = 0x0080;
constexpr uint16_t kXmsMove = 0x0090;
constexpr uint16_t kSaveBuffer = 0x00A0;
constexpr uint16_t kSwapPath = kSaveBuffer + resident::kSavedBytes;  // 160 bytes
constexpr uint16_t kSwapPathSize = 160;
constexpr uint16_t kBytes = kSwapPath + kSwapPathSize;
static_assert(kControl + SwapControl::kBytes <= kCurrent);
}  // namespace swap_data

}  // namespace zymlan::launcher
