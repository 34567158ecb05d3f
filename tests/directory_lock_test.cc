// One service per request directory, whatever name reaches it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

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

// The lock guards the directory for the whole run: a directory replaced
// under a running service (rm -rf and mkdir) is locked again before any
// request is taken, so a second service still refuses to start; one that
// took the new directory first ends the first one.
TEST(InstanceLockTest, AReplacedDirectoryIsLockedAgain) {
  test::ServiceFixture f;
  ASSERT_TRUE(f.start({"R:\\", "/V", "/T0"}));
  f.take_output();
  std::filesystem::remove_all(f.req);
  std::filesystem::create_directory(f.req);
  f.request("LAN05.REQ", "STATS\r\n\r\nnote\r\n");
  EXPECT_FALSE(f.poll().has_value());
  EXPECT_NE(f.take_output().find("\r\nThe lock file " + f.req + "/ZYMLAN.LCK was replaced or deleted; locked again.\r\n"),
            std::string::npos);
  EXPECT_TRUE(test::exists(f.req + "/LAN05.RSP"));
  zymlan::Service second(*f.machine, *f.screen);
  EXPECT_FALSE(second.start({"R:\\", "/V", "/T0"}));
  EXPECT_NE(f.take_output().find(" is served by another ZYMLAN, process "), std::string::npos);
  EXPECT_TRUE(test::exists(f.req + "/LAN05.RSP"));  // its answers stay
}

TEST(InstanceLockTest, AServiceThatTookTheReplacedDirectoryFirstEndsTheOther) {
  test::ServiceFixture f;
  ASSERT_TRUE(f.start({"R:\\", "/V", "/T0"}));
  std::filesystem::remove_all(f.req);
  std::filesystem::create_directory(f.req);
  zymlan::Service second(*f.machine, *f.screen);
  second.busy_wait = std::chrono::milliseconds(0);
  ASSERT_TRUE(second.start({"R:\\", "/V", "/T0"}));
  f.take_output();
  f.request("LAN05.REQ", "STATS\r\n\r\nnote\r\n");
  EXPECT_EQ(f.poll(), zymlan::kExitAlreadyServed);
  EXPECT_NE(f.take_output().find(" is now served by another ZYMLAN, process "), std::string::npos);
  EXPECT_FALSE(test::exists(f.req + "/LAN05.ACK"));  // the first took nothing
  EXPECT_FALSE(second.poll().has_value());
  EXPECT_TRUE(test::exists(f.req + "/LAN05.RSP"));
}

// The machine keeps the lock file as DOS's SHARE keeps an open file: it is
// neither deleted, renamed nor replaced, by the interpreter's commands or
// a COPY request.
TEST(InstanceLockTest, TheLockFileCannotBeDeletedRenamedOrReplaced) {
  test::ServiceFixture f;
  ASSERT_TRUE(f.start({"R:\\", "/V", "/T0"}));
  test::write_file(f.dir / "OTHER.TXT", "x");
  dos::FileSystem& files = f.machine->files();
  EXPECT_EQ(files.remove("R:\\ZYMLAN.LCK"), dos::Error::access_denied);
  EXPECT_EQ(files.rename("R:\\ZYMLAN.LCK", "R:\\OTHER.LCK"), dos::Error::access_denied);
  EXPECT_EQ(files.replace("W:\\OTHER.TXT", "R:\\ZYMLAN.LCK"), dos::Error::access_denied);
  f.service->run_command = [](const std::string&) { return 0; };
  f.request("LAN05.REQ", "COPY W:\\OTHER.TXT R:\\ZYMLAN.LCK\r\n\r\nnote\r\n");
  f.poll();
  EXPECT_EQ(test::read_file(f.req + "/LAN05.RSP"), "ZYMLAN: Permission denied\r\n");
  EXPECT_EQ(f.service->stats().files[zymlan::TOTAL_SLOT], 0.0f);
  // Still the lock: a second service refuses.
  zymlan::Service second(*f.machine, *f.screen);
  EXPECT_FALSE(second.start({"R:\\", "/V", "/T0"}));
  // Once the service is gone the file is an ordinary one again.
  f.service.reset();
  EXPECT_EQ(files.remove("R:\\ZYMLAN.LCK"), dos::Error::none);
}

}  // namespace
