// The real program, run as a user runs it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "service/texts.h"
#include "service/transfer_stats.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"

namespace {

using namespace std::chrono_literals;

std::string usage_text() {
  std::string out = "Zymarch Local Area Network (ZYM/LAN) Interface v1.00\n\n";
  for (const char* line : zymlan::kUsageLines) out += line;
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
  std::unique_ptr<test::Child> service =
      test::start_service(service_options(dir, {"R:\\", "R:\\ZYMLAN.LOG", "/V", "/T1"}), dir / "out", dir / "err");
  ASSERT_TRUE(service);

  ASSERT_TRUE(test::put_request(req, "05", "EXIT 255\r\n\r\nby hand\r\n"));
  // The busy marker stands for a second before the request is read.
  EXPECT_TRUE(test::eventually([&] { return test::exists(req + "/ZYMLAN05.BSY"); }));
  EXPECT_TRUE(test::exists(req + "/LAN05.REQ"));
  EXPECT_TRUE(test::eventually([&] { return test::exists(req + "/LAN05.ACK"); }));
  std::optional<test::RunResult> r = service->wait(20s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 255);
  EXPECT_EQ(test::read_file(req + "/LAN05.RSP"), "ZYMLAN exit: errorlevel 255");
  EXPECT_FALSE(test::exists(req + "/ZYMLAN05.BSY"));
  EXPECT_FALSE(test::exists(req + "/LAN05.REQ"));
  EXPECT_NE(r->out.find("  exit: errorlevel 255\n"), std::string::npos);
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

TEST(ZymlanTest, ASecondServiceOnTheDirectoryRefusesUntilTheFirstIsKilled) {
  test::ScratchDir dir;
  test::make_dir(dir / "req");
  std::unique_ptr<test::Child> first =
      test::start_service(service_options(dir, {"R:\\", "/V", "/T1"}), dir / "out1", dir / "err1");
  ASSERT_TRUE(first);

  // Another name of the same directory.
  test::RunOptions second = service_options(dir, {"C:" + dir / "REQ", "/V", "/T1"});
  test::RunResult refused = test::run(second);
  EXPECT_EQ(refused.exit_code, 254);
  EXPECT_NE(refused.out.find(" is served by another ZYMLAN, process "), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("Waiting for files"), std::string::npos);

  // The kernel drops the lock of a killed service.
  first->send(SIGKILL);
  ASSERT_TRUE(first->wait(10s).has_value());
  first.reset();
  std::unique_ptr<test::Child> third = test::start_service(second, dir / "out3", dir / "err3");
  ASSERT_TRUE(third);
  third->send(SIGTERM);
  std::optional<test::RunResult> r = third->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
}

TEST(ZymlanTest, AStopWhileACommandRunsEndsItAndShutsDown) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  test::make_dir(req);
  std::unique_ptr<test::Child> service =
      test::start_service(service_options(dir, {"R:\\", "R:\\ZYMLAN.LOG", "/V", "/T1"}), dir / "out", dir / "err");
  ASSERT_TRUE(service);
  // The interpreter runs the host's sleep: a child of a child.
  test::write_file(req + "/LAN05.REQ", "DOS SLEEP 4321\r\n\r\nlong\r\n");
  auto sleeping = [] {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string cmdline = test::read_file(entry.path() / "cmdline");
      if (cmdline.find("sleep") != std::string::npos && cmdline.find("4321") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(test::eventually(sleeping));
  service->send(SIGTERM);
  std::optional<test::RunResult> r = service->wait(20s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_NE(r->out.find("  stopped: the command was ended before its end; no answer.\n"), std::string::npos) << r->out;
  EXPECT_FALSE(test::exists(req + "/LAN05.RSP"));  // a cut answer is none
  EXPECT_FALSE(test::exists(req + "/LAN05.$$3"));
  EXPECT_NE(test::read_file(req + "/ZYMLAN.LOG").find(" Shutdown ZYMLAN v1.00\r\n"), std::string::npos);
  EXPECT_EQ(test::read_file(dir / "ZYMLAN.DAT").size(), 370u);
  EXPECT_TRUE(test::eventually([&] { return !sleeping(); }));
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

TEST(ZymlanTest, CopyOfTenMebibytesAndACopyThatFails) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  for (const char* sub : {"req", "DL", "OUT"}) test::make_dir(dir / sub);
  std::string big(10u << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + i / 65280) % 253);
  test::write_file(dir / "DL/BIG.ZIP", big);
  const struct timespec stamp = {1'650'000'000, 987'654'321};
  const struct timespec times[2] = {stamp, stamp};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "DL/BIG.ZIP").c_str(), times, 0), 0);
  test::write_file(dir / "OUT/KEEP.ZIP", "keep");

  test::RunOptions o = service_options(dir, {"R:\\", "W:\\ZYMLAN.LOG", "/V", "/T1"});
  o.env.push_back("DOS_DRIVE_W=" + dir.path());
  std::unique_ptr<test::Child> service = test::start_service(o, dir / "out", dir / "err");
  ASSERT_TRUE(service);
  auto request = [&](const std::string& line, const std::string& content) {
    ASSERT_TRUE(test::put_request(req, line, content));
    ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN" + line + ".RSP"); }));
  };
  // The built-in interpreter's COPY shows what the shell command was given.
  request("05", "COPY W:\\DL\\BIG.ZIP W:\\OUT\\BIG.ZIP\r\nCOPY %s W:\\OUT\\SEEN.ZIP\r\nten mebibytes\r\n");
  request("06", "COPY W:\\DL\\NONE.ZIP W:\\OUT\\KEEP.ZIP\r\n\r\nmissing\r\n");
  service->send(SIGTERM);
  std::optional<test::RunResult> r = service->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);

  EXPECT_EQ(test::read_file(req + "/LAN05.RSP"), "ZYMLAN: Copy successful.");
  EXPECT_TRUE(test::read_file(dir / "OUT/BIG.ZIP") == big);
  struct stat st {};
  ASSERT_EQ(stat((dir / "OUT/BIG.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, stamp.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, stamp.tv_nsec);
  EXPECT_EQ(test::list_dir(dir / "OUT"), (std::vector<std::string>{"BIG.ZIP", "KEEP.ZIP", "SEEN.ZIP"}));
  EXPECT_TRUE(test::read_file(dir / "OUT/SEEN.ZIP") == big);  // the temporary held the whole copy
  EXPECT_NE(r->out.find("  shell: COPY W:\\OUT\\BIG.$$2 W:\\OUT\\SEEN.ZIP\n"), std::string::npos) << r->out;

  EXPECT_EQ(test::read_file(req + "/LAN06.RSP"), "ZYMLAN: No such file or directory\r\n");
  EXPECT_EQ(test::read_file(dir / "OUT/KEEP.ZIP"), "keep");
  EXPECT_NE(r->out.find("\n  COPY FAIL 2\n  : No such file or directory\n\n"), std::string::npos);

  const std::string image = test::read_file(dir / "ZYMLAN.DAT");
  zymlan::TransferStats saved;
  zymlan::decode_stats(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()), saved);
  for (int slot : {'W' - 'A', zymlan::TOTAL_SLOT}) {
    EXPECT_EQ(saved.files[slot], 1.0f);
    EXPECT_EQ(saved.bytes[slot], 10485760.0f);
    EXPECT_GE(saved.seconds[slot], 1.0f);
  }
  const std::string log = test::read_file(dir / "ZYMLAN.LOG");
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\n05 \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                                "COPY W:\\\\DL\\\\BIG\\.ZIP W:\\\\OUT\\\\BIG\\.ZIP "
                                                "10485760 +\\d+ +\\d+ ten mebibytes\r\n")))
      << log;
  EXPECT_EQ(log.find("NONE.ZIP"), std::string::npos);  // a failed copy writes no log line
}

// Under a service manager standard output is a journal or a file: it must
// hold whole lines of plain text, not a line rewritten by carriage returns.
TEST(ZymlanTest, OutputThatIsNoTerminalHoldsOnlyTextAndLineFeeds) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  for (const char* sub : {"req", "DL"}) test::make_dir(dir / sub);
  test::write_file(dir / "DL/FILE.ZIP", std::string(200'000, 'z'));
  test::RunOptions o = service_options(dir, {"R:\\", "/V", "/T0"});  // /T0: idle polls without pause
  o.env.push_back("DOS_DRIVE_W=" + dir.path());
  std::unique_ptr<test::Child> service = test::start_service(o, dir / "out", dir / "err");
  ASSERT_TRUE(service);
  for (const char* request : {"STATS", "COPY W:\\DL\\FILE.ZIP W:\\DL\\COPY.ZIP", "COPY W:\\DL\\NONE.ZIP W:\\X.ZIP",
                              "DOS ECHO hello"}) {
    ASSERT_TRUE(test::put_request(req, "01", std::string(request) + "\r\n\r\nnote\r\n"));
    ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN01.RSP"); })) << request;
    ASSERT_EQ(std::remove((req + "/LAN01.RSP").c_str()), 0);
  }
  service->send(SIGTERM);
  std::optional<test::RunResult> r = service->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  for (const char* shown : {"\n\nWaiting for files: R:\\Lan*.Req\n", "\n  file length ............ 200000\n",
                            "\n  COPY FAIL 2\n", " Transfer Statistics From "}) {
    EXPECT_NE(r->out.find(shown), std::string::npos) << shown;
  }
  for (char c : r->out) {
    ASSERT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "character " << int(c) << " in\n" << r->out;
  }
}

}  // namespace
