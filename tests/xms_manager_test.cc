// The extended memory manager as programs find and call it.
#include <gtest/gtest.h>

#include "dos/machine.h"

namespace {

// Finds the driver as a DOS program does, by interrupt 2Fh, and from then on works only through
// the far entry point it was given. The machine is held by reference and must outlive this object.
struct Xms {
  dos::Machine& machine;
  dos::FarPtr entry;

  explicit Xms(dos::Machine& m) : machine(m) {
    dos::Registers regs;
    regs.ax = 0x4300;
    EXPECT_TRUE(machine.interrupt(0x2F, regs));
    EXPECT_EQ(regs.al(), 0x80);
    // AL of 80h above says that a driver is there; this second call returns its entry address in
    // ES:BX.
    regs.ax = 0x4310;
    machine.interrupt(0x2F, regs);
    entry = {regs.es, regs.bx};
  }
  dos::Registers call(uint16_t ax, uint16_t dx = 0, dos::FarPtr structure = {}) {
    dos::Registers regs;
    regs.ax = ax;
    regs.dx = dx;
    regs.ds = structure.segment;
    regs.si = structure.offset;
    EXPECT_TRUE(machine.call_far(entry, regs));
    return regs;
  }
  // The request lies at 0050:0000 in conventional memory and is passed in DS:SI, so each move
  // overwrites the one before.
  dos::Registers move(const dos::XmsMove& request) {
    const dos::FarPtr at{0x0050, 0};
    request.write(machine.arena().memory, at);
    return call(0x0B00, 0, at);
  }
};

TEST(ExtendedMemoryTest, MovesBetweenConventionalMemoryAndABlock) {
  dos::Machine machine{dos::MachineOptions{}};
  dos::Memory& memory = machine.arena().memory;
  Xms xms(machine);
  EXPECT_EQ(xms.call(0x0000).ax, 0x0300);
  const dos::Registers allocated = xms.call(0x0900, 2);
  ASSERT_EQ(allocated.ax, 1);
  const uint16_t handle = allocated.dx;
  for (uint16_t i = 0; i < 32; ++i) memory.write8(0x2000, i, static_cast<uint8_t>(i + 1));
  // With handle 0 the offset is a segment:offset pair, so 0x20000000 is 2000:0000. The block has 2
  // KB, and 2016 + 32 = 2048 reaches exactly its end.
  EXPECT_EQ(xms.move({32, 0, 0x20000000, handle, 2016}).ax, 1);
  EXPECT_EQ(xms.move({32, handle, 2016, 0, 0x30000000}).ax, 1);
  for (uint16_t i = 0; i < 32; ++i) EXPECT_EQ(memory.read8(0x3000, i), i + 1);

  struct Bad {
    dos::XmsMove move;
    uint8_t error;
  };
  // The first case starts at 2033, and 2033 + 32 = 2065 passes the 2048 bytes of the block.
  const Bad bad[] = {
      {{32, handle, 2017 + 16, 0, 0x30000000}, 0xA4},  // past the block's end
      {{3, 0, 0x20000000, handle, 0}, 0xA7},           // odd length
      {{2, 7, 0, 0, 0x30000000}, 0xA3},                // no such handle
  };
  for (const Bad& b : bad) {
    const dos::Registers regs = xms.move(b.move);
    EXPECT_EQ(regs.ax, 0);
    EXPECT_EQ(regs.bl(), b.error);
  }
  EXPECT_EQ(xms.call(0x0A00, handle).ax, 1);
  // The handle died with the first release, so a second one is refused.
  EXPECT_EQ(xms.call(0x0A00, handle).bl(), 0xA2);
}

TEST(ExtendedMemoryTest, AbsentOrFailingByOptions) {
  dos::MachineOptions absent;
  absent.xms.present = false;
  dos::Machine none{std::move(absent)};
  dos::Registers regs;
  regs.ax = 0x4300;
  none.interrupt(0x2F, regs);
  EXPECT_NE(regs.al(), 0x80);

  dos::MachineOptions failing;
  // Moves are counted from 1: the first fails, the second goes through.
  failing.xms.fail_move_at = 1;
  dos::Machine machine{std::move(failing)};
  Xms xms(machine);
  const uint16_t handle = xms.call(0x0900, 1).dx;
  EXPECT_EQ(xms.move({16, 0, 0x20000000, handle, 0}).ax, 0);
  EXPECT_EQ(xms.move({16, 0, 0x20000000, handle, 0}).ax, 1);
}

}  // namespace
