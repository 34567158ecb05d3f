// The expanded memory manager as programs find and call it.
#include <gtest/gtest.h>

#include "dos/machine.h"

namespace {

dos::Registers ems(dos::Machine& machine, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  dos::Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.dx = dx;
  EXPECT_TRUE(machine.interrupt(0x67, regs));
  return regs;
}

std::string device_name(dos::Machine& machine) {
  const dos::FarPtr vector = machine.arena().interrupts.get_vector(0x67);
  std::string name;
  for (uint16_t i = 0; i < 8; ++i) name.push_back(static_cast<char>(machine.arena().memory.read8(vector.segment, 10 + i)));
  return name;
}

TEST(ExpandedMemoryTest, FoundByItsDeviceNameAndAnswersStatusFrameAndVersion) {
  dos::Machine machine{dos::MachineOptions{}};
  EXPECT_EQ(device_name(machine), "EMMXXXX0");
  EXPECT_EQ(ems(machine, 0x4000).ah(), 0);
  EXPECT_EQ(ems(machine, 0x4100).bx, dos::kEmsFrameSegment);
  EXPECT_EQ(ems(machine, 0x4600).al(), 0x40);

  dos::MachineOptions absent;
  absent.ems.present = false;
  dos::Machine none{std::move(absent)};
  EXPECT_NE(device_name(none), "EMMXXXX0");
}

TEST(ExpandedMemoryTest, PagesKeepTheirBytesAcrossMappingsThroughOnePhysicalPage) {
  dos::Machine machine{dos::MachineOptions{}};
  dos::Memory& memory = machine.arena().memory;
  const dos::Registers allocated = ems(machine, 0x4300, 2);
  ASSERT_EQ(allocated.ah(), 0);
  const uint16_t handle = allocated.dx;
  for (uint16_t page = 0; page < 2; ++page) {
    ASSERT_EQ(ems(machine, 0x4400, page, handle).ah(), 0);
    memory.write8(dos::kEmsFrameSegment, 0x3FFF, static_cast<uint8_t>(0xA0 + page));
  }
  ASSERT_EQ(ems(machine, 0x4400, 0xFFFF, handle).ah(), 0);  // unmapped: page 1 written back
  memory.write8(dos::kEmsFrameSegment, 0x3FFF, 0);
  ASSERT_EQ(ems(machine, 0x4400, 0, handle).ah(), 0);
  EXPECT_EQ(memory.read8(dos::kEmsFrameSegment, 0x3FFF), 0xA0);
  ASSERT_EQ(ems(machine, 0x4400, 1, handle).ah(), 0);
  EXPECT_EQ(memory.read8(dos::kEmsFrameSegment, 0x3FFF), 0xA1);
  EXPECT_EQ(ems(machine, 0x4400, 2, handle).ah(), 0x8A);
  EXPECT_EQ(ems(machine, 0x4500, 0, handle).ah(), 0);
  EXPECT_EQ(ems(machine, 0x4400, 0, handle).ah(), 0x83);
}

TEST(ExpandedMemoryTest, InjectedFailures) {
  dos::MachineOptions options;
  options.ems.pages = 4;
  options.ems.fail_map_at = 2;
  dos::Machine machine{std::move(options)};
  EXPECT_EQ(ems(machine, 0x4300, 5).ah(), 0x87);  // more than there is
  const uint16_t handle = ems(machine, 0x4300, 1).dx;
  EXPECT_EQ(ems(machine, 0x4400, 0, handle).ah(), 0);
  EXPECT_EQ(ems(machine, 0x4400, 0, handle).ah(), 0x80);  // the second map
  EXPECT_EQ(ems(machine, 0x4400, 0, handle).ah(), 0);
  machine.ems().options().refuse_allocation = true;
  EXPECT_NE(ems(machine, 0x4300, 1).ah(), 0);
}

}  // namespace
