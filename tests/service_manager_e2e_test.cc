// ZYMLAN under a service manager: the notifications systemd reads through
// NOTIFY_SOCKET (ready, status, stopping) and the journal's priorities
// when JOURNAL_STREAM names the output.
#include <gtest/gtest.h>

#include "tests/support/host_conditions.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"

namespace {

using namespace std::chrono_literals;

// A datagram socket standing for the manager's notification socket.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& path) : socket_(path) {}
  bool bound() const { return socket_.bound(); }

  // Every message that came so far, each ended by a line feed.
  std::string take() {
    std::string all;
    for (const std::string& message : socket_.receive()) all += message + "\n";
    return all;
  }
  // Waits until the messages so far hold `text`; returns them all.
  std::string wait_for(const std::string& text) {
    test::eventually([&] {
      received_ += take();
      return received_.find(text) != std::string::npos;
    });
    return received_;
  }

 private:
  test::DatagramSocket socket_;
  std::string received_;
};

// Ready only once the directory is locked; a status after each request; a
// second service on the same directory never reports ready; the programs
// the service runs do not get the socket.
TEST(ServiceManagerTest, ReadyStatusAndStoppingReachTheManager) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  test::make_dir(req);
  NotifySocket manager(dir / "notify");
  ASSERT_TRUE(manager.bound());
  test::RunOptions o;
  o.argv = {ZYMLAN_BIN, "R:\\", "/V", "/T1"};
  o.env = {"DOS_DRIVE_R=" + req, "NOTIFY_SOCKET=" + dir / "notify"};
  o.cwd = dir.path();
  test::Child service(o, dir / "out", dir / "err");
  std::string told = manager.wait_for("READY=1");
  EXPECT_NE(told.find("READY=1\nSTATUS=Waiting for requests\n"), std::string::npos) << told;
  EXPECT_TRUE(test::exists(req + "/ZYMLAN.LCK"));

  NotifySocket second_manager(dir / "notify2");
  test::RunOptions second = o;
  second.env.back() = "NOTIFY_SOCKET=" + dir / "notify2";
  test::RunResult refused = test::run(second);
  EXPECT_EQ(refused.exit_code, 254);
  EXPECT_EQ(second_manager.take().find("READY=1"), std::string::npos);

  ASSERT_TRUE(test::put_request(req, "07", "DOS SET\r\n\r\nthe environment\r\n"));
  told = manager.wait_for("STATUS=Last request DOS at ");
  EXPECT_NE(told.find(", line 07; files: 0  bytes: 0  cps: 0"), std::string::npos) << told;
  ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN07.RSP"); }));
  const std::string environment = test::read_file(req + "/LAN07.RSP");
  EXPECT_NE(environment.find("COMSPEC="), std::string::npos) << environment;
  EXPECT_EQ(environment.find("NOTIFY_SOCKET"), std::string::npos) << environment;

  service.send(test::kSigTerm);
  ASSERT_TRUE(service.wait(10s).has_value());
  EXPECT_NE(manager.wait_for("STOPPING=1").find("STOPPING=1"), std::string::npos);
}

// On the journal warnings and errors carry its priority prefixes, the
// refusal on standard error too.
TEST(ServiceManagerTest, WarningsAndErrorsCarryTheJournalsPriority) {
  test::ScratchDir dir;
  test::make_dir(dir / "req");
  test::write_file(dir / "out", "");
  const std::string stream = test::device_and_inode(dir / "out");
  ASSERT_FALSE(stream.empty());
  test::RunOptions o;
  o.argv = {ZYMLAN_BIN, "Q:\\", "/V", "/T1"};
  o.env = {"DOS_DRIVE_R=" + dir / "req", "DOS_DRIVE_XY=/srv", "JOURNAL_STREAM=" + stream};
  o.cwd = dir.path();
  test::Child refused(o, dir / "out", dir / "err");
  std::optional<test::RunResult> r = refused.wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 254);
  EXPECT_NE(r->out.find("\n<3>DOS_DRIVE_XY=/srv: DOS_DRIVE_ takes one drive letter"), std::string::npos) << r->out;
  EXPECT_NE(r->out.find("\n<3>The request directory Q:\\ is on drive Q:"), std::string::npos) << r->out;
  EXPECT_EQ(r->err, "<3>zymlan: the request directory Q:\\ is on drive Q:, which no DOS_DRIVE_Q setting maps\n");

  // Started, the same setting is a warning; ordinary lines have no prefix.
  o.argv[1] = "R:\\";
  test::Child service(o, dir / "out", dir / "err");
  ASSERT_TRUE(test::eventually([&] { return test::read_file(dir / "out").find("cps: 0]\n") != std::string::npos; }));
  service.send(test::kSigTerm);
  r = service.wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(r->out.find("\n<4>DOS_DRIVE_XY=/srv: DOS_DRIVE_ takes one drive letter"), std::string::npos) << r->out;
  EXPECT_NE(r->out.find("\nWaiting for files: R:\\Lan*.Req\n"), std::string::npos) << r->out;
}

}  // namespace

namespace {

// A hang-up without a terminal is a daemon's reload (systemctl reload):
// Zymlan.Cfg's exam table is read again and the reload logged, and the
// service goes on.
TEST(ServiceManagerTest, AHangUpWithoutATerminalReadsTheExamTableAgain) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  test::make_dir(req);
  test::write_file(dir / "Zymlan.Cfg", "exam zip unzip -l\r\n");
  test::RunOptions o;
  o.argv = {ZYMLAN_BIN, "R:\\", "W:\\ZYM.LOG", "/V", "/T1"};
  o.env = {"DOS_DRIVE_R=" + req, "DOS_DRIVE_W=" + dir.path()};
  o.cwd = dir.path();
  std::unique_ptr<test::Child> service = test::start_service(o, dir / "out", dir / "err");
  ASSERT_TRUE(service);
  EXPECT_NE(test::read_file(dir / "out").find("\n zip unzip -l"), std::string::npos);

  test::write_file(dir / "Zymlan.Cfg", "exam arj arj l\r\n");
  service->send(test::kSigHup);
  ASSERT_TRUE(test::eventually([&] {
    return test::read_file(dir / "out").find("Hang-up: reading Zymlan.Cfg again.\n") != std::string::npos &&
           test::read_file(dir / "out").find("\n arj arj l") != std::string::npos;
  })) << test::read_file(dir / "out");
  EXPECT_TRUE(test::eventually(
      [&] { return test::read_file(dir / "ZYM.LOG").find(" Reload ZYMLAN v1.00\r\n") != std::string::npos; }));

  // Still serving.
  ASSERT_TRUE(test::put_request(req, "05", "EXAM W:\\FILE.ZIP\r\n\r\nafter the reload\r\n"));
  ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN05.RSP"); }));
  EXPECT_NE(test::read_file(req + "/LAN05.RSP").find("Unknown archive type"), std::string::npos);
  service->send(test::kSigTerm);
  std::optional<test::RunResult> r = service->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
}

}  // namespace
