#include "dos/memory/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryTest, WordsAreLittleEndianAndSegmentsOverlap) {
  dos::Memory memory;
  memory.write32(0x0040, 0x0010, 0x11223344);
  EXPECT_EQ(memory.read8(0x410), 0x44);
  EXPECT_EQ(memory.read8(0x413), 0x11);
  EXPECT_EQ(memory.read16(0x0041, 0x0000), 0x3344);
  EXPECT_EQ(memory.read16(dos::FarPtr{0x0000, 0x0412}), 0x1122);
  EXPECT_EQ(memory.read32(0x410), 0x11223344u);
}

TEST(MemoryTest, AccessesPastTheEndTouchNothing) {
  dos::Memory memory;
  // FFFF:0010 is the first byte past 1 MiB.
  EXPECT_EQ((dos::FarPtr{0xFFFF, 0x0010}.linear()), dos::Memory::kSize);
  memory.write8(0xFFFF, 0x0010, 0x55);
  EXPECT_EQ(memory.read8(0xFFFF, 0x0010), 0);
  memory.write32(dos::Memory::kSize - 2, 0xAABBCCDD);
  EXPECT_EQ(memory.read16(dos::Memory::kSize - 2), 0xCCDD);
  EXPECT_EQ(memory.read32(dos::Memory::kSize - 2), 0x0000CCDDu);
  EXPECT_EQ(memory.read32(0xFFFFFFF0u), 0u);
  memory.write32(0xFFFFFFFEu, 0xFFFFFFFF);  // would wrap to 0 in 32 bits
  EXPECT_EQ(memory.read16(0), 0);

  EXPECT_EQ(memory.bytes(0xFFFF, 0x100).size(), 0x10u);
  EXPECT_EQ(memory.bytes(dos::FarPtr{0xFFFF, 0x0010}, 4).size(), 0u);
  EXPECT_EQ(memory.bytes(dos::kColorDisplaySegment, 4000).size(), 4000u);
}

TEST(MemoryTest, ByteViewsShareTheSpace) {
  dos::Memory memory;
  std::span<uint8_t> view = memory.bytes(0x2000, 16);
  view[15] = 0x7E;
  EXPECT_EQ(memory.read8(0x2000, 15), 0x7E);
  memory.write8(0x2001, 0, 0x42);
  EXPECT_EQ(memory.linear_bytes(0x20010, 1)[0], 0x42);
}

}  // namespace
