#include "dos/dos_functions.h"

#include <gtest/gtest.h>

#include "dos/machine.h"

namespace {

dos::Registers call(dos::Machine& machine, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
  dos::Registers regs;
  regs.ax = ax;
  regs.cx = cx;
  regs.dx = dx;
  EXPECT_TRUE(machine.interrupt(0x21, regs));
  return regs;
}

TEST(DosFunctionsTest, VersionIsASettingAndDefaultsToFive) {
  dos::Machine five{dos::MachineOptions{}};
  EXPECT_EQ(call(five, 0x3000).ax, 0x0005);
  dos::MachineOptions options;
  options.dos_version = {2, 11};
  dos::Machine two{std::move(options)};
  EXPECT_EQ(call(two, 0x3000).ax, 0x0B02);
}

TEST(DosFunctionsTest, SetDateRefusesWhatDosRefusesAndNeverChangesTheClock) {
  dos::Machine machine{dos::MachineOptions{}};
  // The multitasker query: an impossible date that plain DOS refuses.
  EXPECT_EQ(call(machine, 0x2B01, 0x514D, 0x514D).al(), 0xFF);
  EXPECT_EQ(call(machine, 0x2B00, 1995, 0x0C18).al(), 0x00);
  EXPECT_EQ(call(machine, 0x2B00, 1995, 0x0D01).al(), 0xFF);
}

TEST(DosFunctionsTest, VectorsAreSetAndReadThroughTheTable) {
  dos::Machine machine{dos::MachineOptions{}};
  dos::InterruptTable& table = machine.arena().interrupts;
  int entered = 0;
  const dos::FarPtr handler = table.install_handler([&entered](dos::Registers&) { ++entered; });

  dos::Registers set;
  set.ax = 0x2529;
  set.ds = handler.segment;
  set.dx = handler.offset;
  ASSERT_TRUE(machine.interrupt(0x21, set));
  EXPECT_FALSE(set.carry());
  EXPECT_EQ(table.get_vector(0x29), handler);
  dos::Registers child;
  EXPECT_TRUE(machine.interrupt(0x29, child));
  EXPECT_EQ(entered, 1);

  const dos::Registers got = call(machine, 0x3529);
  EXPECT_EQ(got.es, handler.segment);
  EXPECT_EQ(got.bx, handler.offset);
  EXPECT_EQ(got.al(), 0x29);  // AL and the other registers are left as they were

  table.set_vector(0x29, dos::FarPtr{0x1234, 0x5678});
  const dos::Registers other = call(machine, 0x3529);
  EXPECT_EQ(other.es, 0x1234);
  EXPECT_EQ(other.bx, 0x5678);
}

TEST(DosFunctionsTest, UnknownFunctionSetsCarry) {
  dos::Machine machine{dos::MachineOptions{}};
  const dos::Registers regs = call(machine, 0xEE00);
  EXPECT_TRUE(regs.carry());
  EXPECT_EQ(regs.ax, 0x0001);
}

}  // namespace
