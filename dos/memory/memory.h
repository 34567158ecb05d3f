// The simulated 1 MiB real-mode address space and its fixed layout.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace dos {

// A real-mode segment:offset address.
struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;

  constexpr uint32_t linear() const {
    return (static_cast<uint32_t>(segment) << 4) + offset;
  }
  constexpr bool is_null() const { return segment == 0 && offset == 0; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

inline constexpr uint32_t kParagraphBytes = 16;

// Where things live in the address space. The area between the BIOS data and
// the first memory control block stands for the DOS kernel; it holds the list
// of lists.
inline constexpr uint16_t kIvtSegment = 0x0000;
inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kBiosMemorySizeOffset = 0x0013;  // word, KiB
inline constexpr uint16_t kBiosVideoModeOffset = 0x0049;   // byte
inline constexpr uint16_t kBiosColumnsOffset = 0x004A;     // word
inline constexpr uint16_t kBiosCursorOffset = 0x0050;      // page 0: column, row
inline constexpr uint16_t kBiosCursorTypeOffset = 0x0060;  // end line, start line
inline constexpr uint16_t kBiosRowsOffset = 0x0084;        // byte, rows - 1
inline constexpr uint16_t kDosKernelSegment = 0x0070;
inline constexpr FarPtr kListOfLists{kDosKernelSegment, 0x0026};
inline constexpr uint16_t kFirstMcbSegment = 0x0100;
inline constexpr uint16_t kConventionalTopSegment = 0xA000;  // 640 KiB
inline constexpr uint16_t kMonoDisplaySegment = 0xB000;
inline constexpr uint16_t kColorDisplaySegment = 0xB800;
inline constexpr uint16_t kEmsFrameSegment = 0xE000;
inline constexpr uint16_t kRomSegment = 0xF000;

// Byte-addressed memory. Every access is checked against the end of the
// space: a read outside it gives 0 for the missing bytes, a write outside it
// is dropped, so no simulated address can reach host memory.
class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;

  // calloc leaves the zero pages to the host until they are touched, so a
  // program that uses little of the space (the command interpreter) does
  // not pay for clearing all of it at start.
  Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }

  uint8_t read8(uint32_t linear) const;
  uint16_t read16(uint32_t linear) const;
  uint32_t read32(uint32_t linear) const;
  void write8(uint32_t linear, uint8_t value);
  void write16(uint32_t linear, uint16_t value);
  void write32(uint32_t linear, uint32_t value);

  uint8_t read8(FarPtr at) const { return read8(at.linear()); }
  uint16_t read16(FarPtr at) const { return read16(at.linear()); }
  uint32_t read32(FarPtr at) const { return read32(at.linear()); }
  void write8(FarPtr at, uint8_t value) { write8(at.linear(), value); }
  void write16(FarPtr at, uint16_t value) { write16(at.linear(), value); }
  void write32(FarPtr at, uint32_t value) { write32(at.linear(), value); }

  uint8_t read8(uint16_t segment, uint16_t offset) const {
    return read8(FarPtr{segment, offset});
  }
  uint16_t read16(uint16_t segment, uint16_t offset) const {
    return read16(FarPtr{segment, offset});
  }
  uint32_t read32(uint16_t segment, uint16_t offset) const {
    return read32(FarPtr{segment, offset});
  }
  void write8(uint16_t segment, uint16_t offset, uint8_t value) {
    write8(FarPtr{segment, offset}, value);
  }
  void write16(uint16_t segment, uint16_t offset, uint16_t value) {
    write16(FarPtr{segment, offset}, value);
  }
  void write32(uint16_t segment, uint16_t offset, uint32_t value) {
    write32(FarPtr{segment, offset}, value);
  }

  // A view of `length` bytes from the address, cut short at the end of the
  // space.
  // The linear form has its own name so that a segment is never taken for a
  // linear address by overload resolution.
  std::span<uint8_t> linear_bytes(uint32_t linear, uint32_t length);
  std::span<const uint8_t> linear_bytes(uint32_t linear, uint32_t length) const;
  std::span<uint8_t> bytes(FarPtr at, uint32_t length) {
    return linear_bytes(at.linear(), length);
  }
  std::span<const uint8_t> bytes(FarPtr at, uint32_t length) const {
    return linear_bytes(at.linear(), length);
  }
  std::span<uint8_t> bytes(uint16_t segment, uint32_t length) {
    return bytes(FarPtr{segment, 0}, length);
  }
  std::span<const uint8_t> bytes(uint16_t segment, uint32_t length) const {
    return bytes(FarPtr{segment, 0}, length);
  }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace dos
