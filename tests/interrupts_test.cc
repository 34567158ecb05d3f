/*
 * Checks a table of interrupt vectors that lives in emulated memory, where a vector is both plain
 * bytes a program may write and the address that selects a host handler. Each test starts from
 * fresh memory, installs handlers to get addresses in the ROM segment, points vectors at those
 * addresses and dispatches with a register set.
 */
#include "dos/memory/interrupts.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

class InterruptTableTest : public ::testing::Test {
 protected:
  dos::Memory memory;
  dos::InterruptTable table{memory};
};

TEST_F(InterruptTableTest, VectorsAreFarPointersAtZero) {
  table.set_vector(0x29, dos::FarPtr{0x1234, 0x5678});
  EXPECT_EQ(memory.read16(0x29 * 4), 0x5678);  // offset first
  EXPECT_EQ(memory.read16(0x29 * 4 + 2), 0x1234);
  EXPECT_EQ(table.get_vector(0x29), (dos::FarPtr{0x1234, 0x5678}));
  memory.write32(0x0000, 0x0000, 0xF0001234);  // a program writing the table itself
  EXPECT_EQ(table.get_vector(0), (dos::FarPtr{0xF000, 0x1234}));
}

TEST_F(InterruptTableTest, DispatchFollowsTheVectorAsItIsNow) {
  std::vector<char> calls;
  const dos::FarPtr first = table.install_handler([&](dos::Registers&) { calls.push_back('1'); });
  const dos::FarPtr second = table.install_handler([&](dos::Registers&) { calls.push_back('2'); });
  ASSERT_NE(first, second);
  dos::Registers regs;

  EXPECT_FALSE(table.dispatch(0x29, regs));  // vector still 0000:0000
  table.set_vector(0x29, first);
  EXPECT_TRUE(table.dispatch(0x29, regs));
  // Saving and restoring a vector must bring back the first handler: it stays installed while no
  // vector points at it, so the calls run 1, 2, 1.
  const dos::FarPtr saved = table.get_vector(0x29);
  table.set_vector(0x29, second);
  EXPECT_TRUE(table.dispatch(0x29, regs));
  table.set_vector(0x29, saved);
  EXPECT_TRUE(table.dispatch(0x29, regs));
  EXPECT_EQ(calls, (std::vector<char>{'1', '2', '1'}));

  // The vector still holds the removed handler's address, so dispatch has to return false instead
  // of calling it.
  EXPECT_TRUE(table.remove_handler(first));
  EXPECT_FALSE(table.dispatch(0x29, regs));
  EXPECT_FALSE(table.remove_handler(first));
  table.set_vector(0x29, dos::FarPtr{0x1000, second.offset});  // same offset, not ROM
  EXPECT_FALSE(table.dispatch(0x29, regs));
}

TEST_F(InterruptTableTest, CriticalErrorAnswersFailByDefault) {
  dos::Registers regs;
  // AH carries a marker that shows the default handler answers in AL alone.
  regs.ax = 0x1A00;
  ASSERT_TRUE(table.dispatch(dos::InterruptTable::kCriticalError, regs));
  EXPECT_EQ(regs.al(), dos::InterruptTable::kCriticalFail);
  EXPECT_EQ(regs.ah(), 0x1A);
}

TEST_F(InterruptTableTest, HandlerMayChainAndRemoveItself) {
  const dos::FarPtr old_handler = table.get_vector(0x24);
  dos::FarPtr self;
  // The handler removes itself while running, so its captures must outlive the removal until it
  // returns. It captures self by reference because the address is known only after the install.
  self = table.install_handler([&](dos::Registers& regs) {
    table.remove_handler(self);
    table.call(old_handler, regs);
    regs.set_ah(0x77);
  });
  table.set_vector(0x24, self);
  dos::Registers regs;
  ASSERT_TRUE(table.dispatch(0x24, regs));
  // The chained default handler leaves 3 in AL, then AH becomes 77h, giving 7703h.
  EXPECT_EQ(regs.ax, 0x7703);
  EXPECT_FALSE(table.dispatch(0x24, regs));
}

TEST_F(InterruptTableTest, FreedAddressesAreNotHandedOutAgainAtOnce) {
  // A stale vector must not reach a newer handler straight away, so 100 install and remove rounds
  // have to give 100 different offsets.
  std::set<uint16_t> offsets;
  for (int i = 0; i < 100; ++i) {
    const dos::FarPtr address = table.install_handler([](dos::Registers&) {});
    EXPECT_EQ(address.segment, dos::kRomSegment);
    EXPECT_TRUE(offsets.insert(address.offset).second);
    EXPECT_EQ(memory.read8(address), 0xCF);  // IRET for anyone who jumps there
    table.remove_handler(address);
  }
  EXPECT_TRUE(table.install_handler(nullptr).is_null());
}

}  // namespace
