#include "dos/memory/mcb_allocator.h"

#include <algorithm>
#include <array>
#include <map>
#include <random>

#include <gtest/gtest.h>

namespace {

using dos::Error;
using dos::MemoryBlock;

constexpr uint16_t kFirst = dos::kFirstMcbSegment;
constexpr uint16_t kTop = kFirst + 1 + 0x100;  // one free block of 100h paragraphs
constexpr uint16_t kPsp = 0x0777;

class MemoryManagerTest : public ::testing::Test {
 protected:
  MemoryManagerTest() { manager.set_current_psp(kPsp); }

  uint16_t allocate(uint16_t paragraphs) {
    const dos::Result<uint16_t> segment = manager.allocate(paragraphs);
    EXPECT_TRUE(segment.ok()) << "allocating " << paragraphs;
    return *segment;
  }

  std::vector<MemoryBlock> chain() {
    dos::Result<std::vector<MemoryBlock>> blocks = manager.blocks();
    EXPECT_TRUE(blocks.ok());
    return *blocks;
  }

  // The chain covers the arena without gaps, ends in one 'Z' at the top and
  // never has two free blocks side by side.
  void expect_sound_chain() {
    const std::vector<MemoryBlock> blocks = chain();
    ASSERT_FALSE(blocks.empty());
    uint32_t expected_mcb = kFirst;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const MemoryBlock& block = blocks[i];
      EXPECT_EQ(block.mcb, expected_mcb);
      EXPECT_EQ(block.type, i + 1 == blocks.size() ? dos::Mcb::kTypeLast : dos::Mcb::kTypeMore);
      if (i > 0) {
        EXPECT_FALSE(block.is_free() && blocks[i - 1].is_free()) << "at " << block.mcb;
      }
      expected_mcb = block.mcb + 1u + block.paragraphs;
    }
    EXPECT_EQ(expected_mcb, kTop);
  }

  dos::Memory memory;
  dos::McbAllocator manager{memory, kTop};
};

TEST_F(MemoryManagerTest, StartsAsOneFreeBlockFoundThroughTheListOfLists) {
  const dos::FarPtr lol = manager.list_of_lists();
  EXPECT_EQ(memory.read16(lol.segment, static_cast<uint16_t>(lol.offset - 2)), kFirst);
  const std::vector<MemoryBlock> blocks = chain();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].is_free());
  EXPECT_EQ(blocks[0].paragraphs, 0x100);
  EXPECT_EQ(manager.largest_free_paragraphs(), 0x100);
}

TEST_F(MemoryManagerTest, AllocationTakesTheFirstHoleThatFits) {
  const uint16_t a = allocate(0x10);
  const uint16_t b = allocate(0x10);
  const uint16_t c = allocate(0x30);
  allocate(0x10);
  EXPECT_EQ(a, kFirst + 1);
  EXPECT_EQ(b, a + 0x11);
  ASSERT_EQ(manager.free_block(a), Error::none);
  ASSERT_EQ(manager.free_block(c), Error::none);

  EXPECT_EQ(allocate(0x20), c);     // too big for a's hole
  EXPECT_EQ(allocate(0x08), a);     // a's hole comes first
  EXPECT_EQ(allocate(0x0F), c + 0x21);  // the rest of c's hole, split off before
  const std::vector<MemoryBlock> blocks = chain();
  EXPECT_EQ(blocks[0].owner, kPsp);
  EXPECT_TRUE(blocks[1].is_free());
  EXPECT_EQ(blocks[1].paragraphs, 0x10 - 0x08 - 1);
  EXPECT_EQ(blocks[3].paragraphs, 0x20);
  expect_sound_chain();
}

TEST_F(MemoryManagerTest, FreeingInAnyOrderMergesBackToOneBlock) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    dos::Memory fresh;
    dos::McbAllocator local(fresh, kTop);
    std::array<uint16_t, 3> segments{};
    for (uint16_t& segment : segments) segment = *local.allocate(0x20);
    for (const int i : order) ASSERT_EQ(local.free_block(segments[i]), Error::none);
    const dos::Result<std::vector<MemoryBlock>> blocks = local.blocks();
    ASSERT_TRUE(blocks.ok());
    ASSERT_EQ(blocks->size(), 1u) << order[0] << order[1] << order[2];
    EXPECT_EQ((*blocks)[0].paragraphs, 0x100);
    EXPECT_EQ((*blocks)[0].type, dos::Mcb::kTypeLast);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(MemoryManagerTest, OutOfMemoryReportsTheLargestHoleNotTheSum) {
  std::array<uint16_t, 4> segments{};
  for (uint16_t& segment : segments) segment = allocate(0x30);
  ASSERT_EQ(manager.free_block(segments[0]), Error::none);
  ASSERT_EQ(manager.free_block(segments[2]), Error::none);
  // Holes of 30h, 30h and the 100h - 4 * 31h = 3Ch at the end.
  EXPECT_EQ(manager.largest_free_paragraphs(), 0x3C);
  const dos::Result<uint16_t> refused = manager.allocate(0x3D);
  EXPECT_EQ(refused.error(), Error::no_memory);
  EXPECT_EQ(allocate(0x3C), segments[3] + 0x31);
  EXPECT_EQ(manager.largest_free_paragraphs(), 0x30);
  expect_sound_chain();
}

TEST_F(MemoryManagerTest, ResizeShrinksGrowsInPlaceAndStopsAtTheNextOwner) {
  const uint16_t a = allocate(0x20);
  const uint16_t b = allocate(0x20);
  allocate(0x20);

  // Shrinking b leaves a free block behind it.
  ASSERT_EQ(*manager.resize(b, 0x10), 0x10);
  EXPECT_EQ(chain()[2].paragraphs, 0x0F);
  EXPECT_TRUE(chain()[2].is_free());
  // Growing it again takes that block back.
  ASSERT_EQ(*manager.resize(b, 0x20), 0x20);
  EXPECT_EQ(chain().size(), 4u);
  // a cannot grow: b follows it.
  EXPECT_EQ(manager.resize(a, 0x21).error(), Error::no_memory);
  EXPECT_EQ(*manager.block_paragraphs(a), 0x20);
  expect_sound_chain();
}

TEST_F(MemoryManagerTest, FailedGrowLeavesTheBlockAsLargeAsItCanBe) {
  const uint16_t a = allocate(0x20);
  const uint16_t b = allocate(0x20);
  allocate(0x20);
  ASSERT_EQ(manager.free_block(b), Error::none);
  EXPECT_EQ(manager.resize(a, 0x50).error(), Error::no_memory);
  EXPECT_EQ(*manager.block_paragraphs(a), 0x41);  // a, b's header and b
  // The block before the last free one grows up to the top and no further.
  const uint16_t c = chain()[1].segment();
  EXPECT_EQ(manager.resize(c, 0xFFFF).error(), Error::no_memory);
  EXPECT_EQ(chain().back().segment(), c);
  EXPECT_EQ(*manager.block_paragraphs(c), kTop - c);
  expect_sound_chain();
}

TEST_F(MemoryManagerTest, SegmentsThatStartNoBlockAreRefused) {
  const uint16_t a = allocate(0x20);
  for (const uint16_t bogus : {uint16_t{0}, uint16_t(a + 1), uint16_t(a - 1), uint16_t{0x9000}}) {
    EXPECT_EQ(manager.free_block(bogus), Error::invalid_block) << bogus;
    EXPECT_EQ(manager.resize(bogus, 1).error(), Error::invalid_block) << bogus;
  }
  EXPECT_EQ(manager.allocate_for(dos::Mcb::kOwnerFree, 1).error(), Error::invalid_argument);
  expect_sound_chain();
}

TEST_F(MemoryManagerTest, BrokenHeadersAreReportedNotFollowed) {
  const uint16_t a = allocate(0x20);
  const uint16_t b = allocate(0x20);
  dos::Mcb header(memory, static_cast<uint16_t>(b - 1));

  header.set_type('X');
  EXPECT_EQ(manager.allocate(0x40).error(), Error::memory_blocks_destroyed);
  EXPECT_EQ(manager.free_block(b), Error::memory_blocks_destroyed);
  EXPECT_EQ(manager.blocks().error(), Error::memory_blocks_destroyed);
  // A header before the damage is still found.
  EXPECT_EQ(*manager.block_paragraphs(a), 0x20);

  header.set_type(dos::Mcb::kTypeMore);
  header.set_size(0x200);  // past the top
  EXPECT_EQ(manager.allocate(0x40).error(), Error::memory_blocks_destroyed);
  EXPECT_EQ(manager.free_block(a), Error::memory_blocks_destroyed);  // merge looks ahead
}

TEST_F(MemoryManagerTest, ChainStaysSoundThroughManyOperations) {
  std::mt19937 random(12345);
  std::map<uint16_t, uint16_t> owned;  // segment -> paragraphs
  for (int step = 0; step < 3000; ++step) {
    const auto action = random() % 3;
    const uint16_t size = static_cast<uint16_t>(random() % 0x28);
    if (action == 0 || owned.empty()) {
      const uint16_t largest = manager.largest_free_paragraphs();
      const dos::Result<uint16_t> segment = manager.allocate(size);
      ASSERT_EQ(segment.ok(), size <= largest) << step;
      if (segment.ok()) owned[*segment] = size;
    } else {
      auto it = owned.begin();
      std::advance(it, random() % owned.size());
      if (action == 1) {
        ASSERT_EQ(manager.free_block(it->first), Error::none) << step;
        owned.erase(it);
      } else {
        const dos::Result<uint16_t> resized = manager.resize(it->first, size);
        it->second = *manager.block_paragraphs(it->first);
        if (resized.ok()) {
          ASSERT_EQ(it->second, size) << step;
        } else {
          ASSERT_EQ(resized.error(), Error::no_memory) << step;
          ASSERT_LT(it->second, size) << step;
        }
      }
    }
    std::map<uint16_t, uint16_t> seen;
    for (const MemoryBlock& block : chain()) {
      if (!block.is_free()) {
        ASSERT_EQ(block.owner, kPsp);
        seen[block.segment()] = block.paragraphs;
      }
    }
    ASSERT_EQ(seen, owned) << step;
    expect_sound_chain();
    if (HasFailure()) FAIL() << "after step " << step;
  }
}

}  // namespace
