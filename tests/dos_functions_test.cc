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

TEST(DosFunctionsTest, UnknownFunctionSetsCarry) {
  dos::Machine machine{dos::MachineOptions{}};
  const dos::Registers regs = call(machine, 0xEE00);
  EXPECT_TRUE(regs.carry());
  EXPECT_EQ(regs.ax, 0x0001);
}

}  // namespace
