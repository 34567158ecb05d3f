// The activity log: its lines, and a log that cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tests/support/service_fixture.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  test::ServiceFixture f;
};

// The lower-case path given at start reaches the existing ZYM.LOG, whose old line must survive in
// front of the new ones. A line opens with two digits: 00 for the service's own startup, 07 for
// the request in LANA7.REQ.
TEST_F(LogTest, LinesAreAppendedInDosText) {
  test::write_file(f.dir / "ZYM.LOG", "old line\r\n");
  ASSERT_TRUE(f.start({"R:\\", "w:\\zym.log", "/V", "/T0"}));
  f.request("LANA7.REQ", "STATS\r\n");
  f.poll();
  EXPECT_EQ(test::read_file(f.dir / "ZYM.LOG"),
            "old line\r\n00 12/22/26 09:05:07 Startup ZYMLAN v1.00\r\n07 12/22/26 09:05:07 STATS\r\n");
}

TEST_F(LogTest, NoPathNoLog) {
  ASSERT_TRUE(f.start());
  // Without a log path the write must also stay silent: the search would catch an "Error opening
  // log file" message.
  f.service->write_log_line("X");
  EXPECT_EQ(f.take_output().find("log"), std::string::npos);
}

TEST_F(LogTest, FailuresAreShownAndTheServiceGoesOn) {
  test::make_dir(f.dir / "RO");
  std::filesystem::permissions(f.dir / "RO", std::filesystem::perms{0555});
  // Kept in scope to the end of the test, so that its deny_write share still stands when the last
  // case opens HELD.LOG.
  dos::Result<dos::File> other_writer =
      f.machine->files().open("W:\\HELD.LOG", {dos::Access::write, dos::Share::deny_write, true});
  ASSERT_TRUE(other_writer.ok());
  struct Case { std::string path; const char* text; };
  const Case cases[] = {
      {"W:\\NODIR\\ZYM.LOG", "Error opening log file 'W:\\NODIR\\ZYM.LOG' - Path not found\r\n"},
      {"W:\\ZYM|1.LOG", "Error opening log file 'W:\\ZYM|1.LOG' - Path not found\r\n"},
      {"W:\\RO\\ZYM.LOG", "Error opening log file 'W:\\RO\\ZYM.LOG' - Permission denied\r\n"},
      {"W:\\HELD.LOG", "Error opening log file 'W:\\HELD.LOG' - Permission denied\r\n"},
  };
  for (const Case& c : cases) {
    // One service at a time: the request directory takes only one.
    zymlan::Service service(*f.machine, *f.screen);
    service.busy_wait = std::chrono::milliseconds(0);
    ASSERT_TRUE(service.start({"R:\\", c.path, "/V", "/T0"}));
    EXPECT_NE(f.take_output().find(c.text), std::string::npos) << c.path;
    f.request("LAN05.REQ", "STATS\r\n");
    service.poll();
    EXPECT_TRUE(test::exists(f.req + "/LAN05.RSP")) << c.path;
    // With the answer removed, the next case's existence check can only be met by that case's own
    // service.
    std::remove((f.req + "/LAN05.RSP").c_str());
  }
}

// In a directory others can write, a link of the log's name may be anyone's:
// refused, never written through. Where only its owner writes, the
// sysop's own link is followed.
TEST_F(LogTest, ALinkAsTheLogIsFollowedOnlyWhereNoOneElseCanPutOne) {
  test::make_dir(f.dir / "LOGS");
  const std::string outside = f.dir / "OUTSIDE.TXT";
  test::write_file(outside, "precious\r\n");
  std::filesystem::create_symlink(outside, f.dir / "LOGS/ZYM.LOG");
  // Write permission for the group alone is enough to have the link refused.
  std::filesystem::permissions(f.dir / "LOGS", std::filesystem::perms(0775));
  ASSERT_TRUE(f.start({"R:\\", "W:\\LOGS\\ZYM.LOG", "/V", "/T0"}));
  EXPECT_NE(f.take_output().find("Error opening log file 'W:\\LOGS\\ZYM.LOG' - a symbolic link in a directory others "
                                 "can write\r\n"),
            std::string::npos);
  EXPECT_EQ(test::read_file(outside), "precious\r\n");

  std::filesystem::permissions(f.dir / "LOGS", std::filesystem::perms(0755));
  // The same service, not restarted, now writes through the link, so the directory's permissions
  // are judged again after the refusal at start. The refused startup line is not made up for:
  // STATS follows directly on the old text.
  f.service->write_log_line("STATS");
  EXPECT_EQ(test::read_file(outside), "precious\r\n00 12/22/26 09:05:07 STATS\r\n");
}

}  // namespace
