#include "dos/memory/memory_settings.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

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
