// One service per request directory, whatever name reaches it.
#include <gtest/gtest.h>

#include "tests/support/host_conditions.h"
#include "tests/support/service_fixture.h"

namespace {

TEST(InstanceLockTest, ASecondServiceOnTheSameDirectoryRefusesToStart) {
  test::ServiceFixture f;
  ASSERT_TRUE(f.start({"R:\\", "/V", "/T0"}));
  f.take_output();
  test::write_file(f.req + "/LAN05.ACK", "the first service's");
  for (const char* name : {"R:\\", "W:\\REQ", "w:/req/", "R:\\.\\"}) {
    SCOPED_TRACE(name);
    zymlan::Service second(*f.machine, *f.screen);
    EXPECT_EQ(second.run({name, "/V", "/T0"}), zymlan::kExitAlreadyServed);
    const std::string out = f.take_output();
    EXPECT_NE(out.find(" is served by another ZYMLAN, process " + std::to_string(test::process_id()) + "\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("(it holds the lock on " + f.req + "/ZYMLAN.LCK). This one ends.\r\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("deleting"), std::string::npos);
    EXPECT_TRUE(test::exists(f.req + "/LAN05.ACK"));
  }
  // The first one's end lets the next one in.
  f.service.reset();
  zymlan::Service next(*f.machine, *f.screen);
  EXPECT_TRUE(next.start({"W:\\REQ", "/V", "/T0"}));
}

}  // namespace
