// The real program, run as a user runs it.
#include <signal.h>

#include <gtest/gtest.h>

#include "service/texts.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

using namespace std::chrono_literals;

std::string usage_text() {
  std::string out = "Zymarch Local Area Network (ZYM/LAN) Interface v1.00\n\n";
  for (const char* line : zym::kUsageLines) out += line;
  return out;
}

test::RunOptions service_options(const test::ScratchDir& dir, std::vector<std::string> args) {
  test::RunOptions o;
  o.argv = {ZYMLAN_BIN};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = {"DOS_DRIVE_R=" + dir / "req"};
  o.cwd = dir.path();
  return o;
}

TEST(ZymlanTest, UsageWithoutRequestDirectory) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"/V", "/T5"}}) {
    test::RunOptions o;
    o.argv = {ZYMLAN_BIN};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    test::RunResult r = test::run(o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, usage_text());
  }
}

TEST(ZymlanTest, RequestPassesThroughEveryStateAndExitEndsTheService) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  test::make_dir(req);
  test::Child service(service_options(dir, {"R:\\", "R:\\ZYMLAN.LOG", "/V", "/T1"}), dir / "out", dir / "err");
  ASSERT_TRUE(test::eventually([&] { return test::read_file(dir / "out").find("Waiting for files") != std::string::npos; }));

  test::write_file(req + "/LAN05.TMP", "EXIT 255\r\n\r\nby hand\r\n");
  ASSERT_EQ(std::rename((req + "/LAN05.TMP").c_str(), (req + "/LAN05.REQ").c_str()), 0);
  // The busy marker stands for a second before the request is read.
  EXPECT_TRUE(test::eventually([&] { return test::exists(req + "/ZYMLAN05.BSY"); }));
  EXPECT_TRUE(test::exists(req + "/LAN05.REQ"));
  EXPECT_TRUE(test::eventually([&] { return test::exists(req + "/LAN05.ACK"); }));
  std::optional<test::RunResult> r = service.wait(20s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 255);
  EXPECT_EQ(test::read_file(req + "/LAN05.RSP"), "ZYMLAN exit: errorlevel 255");
  EXPECT_FALSE(test::exists(req + "/ZYMLAN05.BSY"));
  EXPECT_FALSE(test::exists(req + "/LAN05.REQ"));
  EXPECT_NE(r->out.find("  exit: errorlevel 255\r\n"), std::string::npos);
  std::string log = test::read_file(req + "/ZYMLAN.LOG");
  EXPECT_NE(log.find("00 "), std::string::npos);
  EXPECT_NE(log.find(" Startup ZYMLAN v1.00\r\n05 "), std::string::npos);
  EXPECT_NE(log.find(" Exit with errorlevel 255\r\n"), std::string::npos);
}

TEST(ZymlanTest, TerminateIsTheOperatorShutdown) {
  test::ScratchDir dir;
  test::make_dir(dir / "req");
  test::Child service(service_options(dir, {"R:\\", "W.LOG", "/V"}), dir / "out", dir / "err");
  ASSERT_TRUE(test::eventually([&] { return test::read_file(dir / "out").find("cps: 0]") != std::string::npos; }));
  service.send(SIGTERM);
  std::optional<test::RunResult> r = service.wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(test::read_file(dir / "ZYMLAN.DAT").size(), 370u);
  EXPECT_NE(test::read_file(dir / "W.LOG").find(" Shutdown ZYMLAN v1.00\r\n"), std::string::npos);
}

TEST(ZymlanTest, StatsResetAndTheirLogLines) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  test::make_dir(req);
  test::Child service(service_options(dir, {"R:\\", "ZYMLAN.LOG", "/V", "/T1"}), dir / "out", dir / "err");
  test::write_file(req + "/LAN01.REQ", "STATS\r\n\r\nfirst\r\n");
  test::write_file(req + "/LAN02.REQ", "RESET\r\n\r\nsecond\r\n");
  ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN02.RSP"); }));
  service.send(SIGTERM);
  ASSERT_TRUE(service.wait(10s).has_value());

  std::string report = test::read_file(req + "/LAN01.RSP");
  const std::string tail =
      "\r\n\r\n drive       files         bytes       seconds     bytes/sec\r\n\r\n"
      "\r\n****             0             0             0             0\r\n \r\n";
  ASSERT_GT(report.size(), tail.size());
  EXPECT_EQ(report.substr(0, 26), " Transfer Statistics From ");
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(test::read_file(req + "/LAN02.RSP"), "ZYMLAN statistics: reset complete.");
  std::string image = test::read_file(dir / "ZYMLAN.DAT");
  ASSERT_EQ(image.size(), 370u);
  EXPECT_EQ(image.substr(34, 336), std::string(336, '\0'));

  std::string log = test::read_file(dir / "ZYMLAN.LOG");
  size_t at = 0;
  for (const char* event : {"00 ", " Startup ZYMLAN v1.00\r\n", "01 ", " STATS\r\n", "02 ", " RESET\r\n",
                            "00 ", " Shutdown ZYMLAN v1.00\r\n"}) {
    at = log.find(event, at);
    ASSERT_NE(at, std::string::npos) << event << " in " << log;
  }
}

}  // namespace
