// The expanded and extended memory managers as programs find and call them.
#include <gtest/gtest.h>

#include "dos/machine.h"
#include "dos/memory/memory_settings.h"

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

struct Xms {
  dos::Machine& machine;
  dos::FarPtr entry;

  explicit Xms(dos::Machine& m) : machine(m) {
    dos::Registers regs;
    regs.ax = 0x4300;
    EXPECT_TRUE(machine.interrupt(0x2F, regs));
    EXPECT_EQ(regs.al(), 0x80);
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
  EXPECT_EQ(xms.move({32, 0, 0x20000000, handle, 2016}).ax, 1);
  EXPECT_EQ(xms.move({32, handle, 2016, 0, 0x30000000}).ax, 1);
  for (uint16_t i = 0; i < 32; ++i) EXPECT_EQ(memory.read8(0x3000, i), i + 1);

  struct Bad {
    dos::XmsMove move;
    uint8_t error;
  };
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
  failing.xms.fail_move_at = 1;
  dos::Machine machine{std::move(failing)};
  Xms xms(machine);
  const uint16_t handle = xms.call(0x0900, 1).dx;
  EXPECT_EQ(xms.move({16, 0, 0x20000000, handle, 0}).ax, 0);
  EXPECT_EQ(xms.move({16, 0, 0x20000000, handle, 0}).ax, 1);
}

TEST(MemorySettingsTest, EnvironmentVariablesForASysop) {
  struct Case {
    std::vector<std::string> env;
    bool ems_present;
    uint8_t ems_version;
    uint16_t ems_pages;
    bool ems_refuses;
    uint32_t ems_fail_map;
    bool xms_present;
    uint16_t xms_kib;
    uint32_t xms_fail_move;
  };
  const Case cases[] = {
      {{}, true, 0x40, 256, false, 0, true, 4096, 0},
      {{"DOS_EMS=off", "DOS_XMS=off"}, false, 0x40, 256, false, 0, false, 4096, 0},
      {{"DOS_EMS=1024", "DOS_EMS_VERSION=3.2", "DOS_XMS=512"}, true, 0x32, 64, false, 0, true, 512, 0},
      {{"DOS_EMS_FAIL=allocate", "DOS_XMS_FAIL=move:3"}, true, 0x40, 256, true, 0, true, 4096, 3},
      {{"DOS_EMS_FAIL=map:2"}, true, 0x40, 256, false, 2, true, 4096, 0},
      // Garbage changes nothing.
      {{"DOS_EMS=lots", "DOS_EMS_VERSION=4", "DOS_EMS_FAIL=map:0", "DOS_XMS=-1", "DOS_XMS_FAIL=move:x"},
       true, 0x40, 256, false, 0, true, 4096, 0},
  };
  for (const Case& c : cases) {
    dos::EmsOptions e;
    dos::XmsOptions x;
    dos::apply_memory_settings(c.env, e, x);
    SCOPED_TRACE(c.env.empty() ? "none" : c.env.front());
    EXPECT_EQ(e.present, c.ems_present);
    EXPECT_EQ(e.version, c.ems_version);
    EXPECT_EQ(e.pages, c.ems_pages);
    EXPECT_EQ(e.refuse_allocation, c.ems_refuses);
    EXPECT_EQ(e.fail_map_at, c.ems_fail_map);
    EXPECT_EQ(x.present, c.xms_present);
    EXPECT_EQ(x.kib, c.xms_kib);
    EXPECT_EQ(x.fail_move_at, c.xms_fail_move);
  }
}

}  // namespace
