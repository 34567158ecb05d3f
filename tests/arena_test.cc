/*
 * Checks the DOS memory that an Arena lays out from its options: the chain of memory blocks, the
 * program's PSP and environment, and byte buffers allocated from what is left. The tests start
 * from one shared set of options and change single fields before building an Arena. Several
 * results are read both through the typed views and as raw memory, so the two must agree.
 */
#include "dos/memory/arena.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using dos::Arena;
using dos::ArenaOptions;
using dos::Error;

ArenaOptions options(uint16_t top = dos::kConventionalTopSegment) {
  ArenaOptions result;
  result.conventional_top = top;
  result.environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=C:\\BIN;Z:\\"};
  result.program_path = "C:\\SRV\\zymlan.exe";
  result.command_tail = " D:\\REQ /T5";
  result.program_paragraphs = 0x0400;
  return result;
}

TEST(ArenaTest, ProgramStartsAsDosLeavesIt) {
  Arena arena(options());
  const dos::Result<std::vector<dos::MemoryBlock>> blocks = arena.blocks.blocks();
  ASSERT_TRUE(blocks.ok());
  ASSERT_EQ(blocks->size(), 4u);
  const dos::MemoryBlock& command = (*blocks)[0];
  const dos::MemoryBlock& environment = (*blocks)[1];
  const dos::MemoryBlock& program = (*blocks)[2];
  const dos::MemoryBlock& rest = (*blocks)[3];
  const uint16_t psp = arena.psp_segment;

  EXPECT_EQ(command.owner, command.segment());
  EXPECT_EQ(command.name, "COMMAND");
  EXPECT_EQ(environment.owner, psp);
  EXPECT_EQ(program.segment(), psp);
  EXPECT_EQ(program.owner, psp);
  // The block's name comes from the program path: zymlan.exe without its extension, in capitals.
  EXPECT_EQ(program.name, "ZYMLAN");
  EXPECT_EQ(program.paragraphs, 0x0400);
  EXPECT_TRUE(rest.is_free());
  // The block's header takes one paragraph, hence the 1; the free block must end exactly at the
  // top of conventional memory.
  EXPECT_EQ(rest.mcb + 1u + rest.paragraphs, dos::kConventionalTopSegment);
  EXPECT_EQ(arena.blocks.current_psp(), psp);

  dos::Psp own = arena.psp();
  // The bytes CD 20, an INT 20h instruction, read as a little-endian word.
  EXPECT_EQ(arena.memory.read16(psp, 0), 0x20CD);
  EXPECT_EQ(own.memory_top(), psp + 0x0400);
  EXPECT_EQ(own.parent(), command.segment());
  EXPECT_EQ(own.environment(), environment.segment());
  EXPECT_EQ(own.saved_vector(dos::Psp::kCriticalVectorOffset),
            arena.interrupts.get_vector(dos::InterruptTable::kCriticalError));
  // The count byte at 80h leaves out the carriage return: 11 characters from 81h, then the return
  // at 8Ch.
  EXPECT_EQ(arena.memory.read8(psp, 0x80), 11);
  EXPECT_EQ(own.command_tail(), " D:\\REQ /T5");
  EXPECT_EQ(arena.memory.read8(psp, 0x81 + 11), '\r');
  EXPECT_EQ(arena.memory.read16(dos::kBiosDataSegment, dos::kBiosMemorySizeOffset), 640);

  const dos::EnvironmentContents env = arena.read_environment();
  EXPECT_EQ(env.strings, options().environment);
  EXPECT_EQ(env.program_path, "C:\\SRV\\zymlan.exe");
}

TEST(ArenaTest, CommandTailIsCutWhereDosCutsIt) {
  struct Case {
    std::string given;
    std::string kept;
  };
  // Count byte, 126 characters and the carriage return fill the 128 bytes from 80h to the PSP's
  // end at FFh. A return inside the given text ends it early.
  const Case cases[] = {
      {std::string(200, 'x'), std::string(126, 'x')},
      {" A\rB", " A"},
      {"", ""},
  };
  for (const Case& c : cases) {
    ArenaOptions given = options();
    given.command_tail = c.given;
    Arena arena(given);
    EXPECT_EQ(arena.psp().command_tail(), c.kept);
    EXPECT_EQ(arena.memory.read8(arena.psp_segment, static_cast<uint16_t>(0x81 + c.kept.size())),
              '\r');
  }
}

TEST(ArenaTest, ByteBlocksAreViewsOfTheirMemoryBlock) {
  Arena arena(options());
  const dos::Result<dos::ByteBlock> block = arena.allocate_bytes(65280);
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block->bytes.size(), 65280u);
  block->bytes[65279] = 0x5A;
  EXPECT_EQ(arena.memory.read8(dos::FarPtr{block->segment, 0}.linear() + 65279), 0x5A);
  // 65280 / 16 is 4080 paragraphs, 0x0FF0, with nothing rounded up.
  EXPECT_EQ(*arena.blocks.block_paragraphs(block->segment), 0x0FF0);
  EXPECT_EQ(arena.allocate_bytes(0x100000).error(), Error::no_memory);
}

// The copy buffer's start-up: the full 65280 bytes, else what is left less
// 1,024 bytes as a 16-bit count.
TEST(ArenaTest, ShortMemoryGivesTheFallbackBufferOrNothing) {
  struct Case {
    uint16_t free_paragraphs;
    bool full_size;
    bool fallback;
  };
  const Case cases[] = {
      {0x1000, true, false},
      {0x0FEF, false, true},   // one paragraph short of 65280 bytes
      {0x0041, false, true},   // 1,040 bytes: 16 left after the reserve
      {0x003F, false, false},  // under 1,024: the count wraps and cannot be had
  };
  for (const Case& c : cases) {
    ArenaOptions short_memory = options();
    {
      Arena probe(short_memory);
      // The first arena only measures: top less largest free block is where free memory begins,
      // and adding the wanted paragraphs gives the new top. This relies on the free block lying
      // last, which the assertion below confirms.
      short_memory.conventional_top = static_cast<uint16_t>(
          dos::kConventionalTopSegment - probe.blocks.largest_free_paragraphs() + c.free_paragraphs);
    }
    Arena arena(short_memory);
    ASSERT_EQ(arena.blocks.largest_free_paragraphs(), c.free_paragraphs);
    const dos::Result<dos::ByteBlock> full = arena.allocate_bytes(65280);
    EXPECT_EQ(full.ok(), c.full_size) << c.free_paragraphs;
    if (full.ok()) continue;
    EXPECT_EQ(full.error(), Error::no_memory);
    // The cast wraps on purpose: 0x003F paragraphs are 1,008 bytes, and 1,008 - 1,024 becomes
    // 65,520, more than is free. With 0x0FEF paragraphs the result is 65,264 - 1,024 = 64,240.
    const uint16_t fallback = static_cast<uint16_t>(arena.largest_free_bytes() - 1024);
    const dos::Result<dos::ByteBlock> second = arena.allocate_bytes(fallback);
    EXPECT_EQ(second.ok(), c.fallback) << c.free_paragraphs;
    if (second.ok()) {
      EXPECT_EQ(second->bytes.size(), fallback);
    }
  }
}

TEST(ArenaTest, ImpossibleLayoutsAreRefused) {
  EXPECT_THROW(Arena(options(0xA001)), std::invalid_argument);
  // 0x40 paragraphs above the first block header cannot hold a program of 0x0400.
  EXPECT_THROW(Arena(options(dos::kFirstMcbSegment + 0x40)), std::invalid_argument);
  ArenaOptions tiny = options();
  // Four paragraphs are 64 bytes, less than the 256-byte PSP.
  tiny.program_paragraphs = 4;
  // Braces are needed: with parentheses the statement would declare a variable named tiny.
  EXPECT_THROW(Arena{tiny}, std::invalid_argument);
}

}  // namespace
