// The real program, run as a user runs it.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "service/texts.h"
#include "service/transfer_stats.h"
#include "tests/support/host_conditions.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"

namespace {

using namespace std::chrono_literals;

// The banner and then the program's own usage lines, joined as they are, so a change of wording
// there needs no change here.
std::string usage_text() {
  std::string out = "Zymarch Local Area Network (ZYM/LAN) Interface v1.00\n\n";
  for (const char* line : zymlan::kUsageLines) out += line;
  return out;
}

// Only R: is mapped, to req in the scratch directory. The scratch directory is also the working
// directory, so a log named without a drive and ZYMLAN.DAT are found there and not in req.
test::RunOptions service_options(const test::ScratchDir& dir, std::vector<std::string> args) {
  test::RunOptions o;
  o.argv = {ZYMLAN_BIN};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = {"DOS_DRIVE_R=" + dir / "req"};
  o.cwd = dir.path();
  return o;
}

// What the program says and ends with before any service runs: the usage
// text alone is no failure, everything that cannot be served is (254, with
// the reason on standard error), and nothing is made on the way.
TEST(ZymlanTest, UsageHelpVersionAndRefusalsAtStart) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int exit_code;
    std::string out;  // the whole output, or its beginning when it ends in "..."
    std::string err;
  };
  // 3 + 70 = 73 characters, over the limit of 67. The message shows just the first 60 of them.
  const std::string deep = "C:\\" + std::string(70, 'D');
  const std::string try_help = "Try 'zymlan --help' for more information.\n";
  const Case cases[] = {
      {{}, {}, 0, usage_text(), ""},
      {{"/V", "/T5"}, {}, 254, usage_text(), "zymlan: no request directory given\n"},
      {{"--help"}, {}, 0, "Usage: zymlan REQUEST-DIRECTORY [LOG-FILE] [/T#] [/V]\n...", ""},
      {{"R:\\", "--version"}, {}, 0, "zymlan (ZYMLAN) 1.00\nCopyright (C) 2026 ZYMLAN maintainers...", ""},
      {{"--HELP"}, {}, 254, "", "zymlan: unrecognized option '--HELP'\n" + try_help},
      {{"R:\\", "--stats"}, {}, 254, "", "zymlan: option '--stats' requires an argument\n" + try_help},
      {{deep, "/V"}, {}, 254, "Zymarch Local Area Network...",
       "zymlan: the request directory " + deep.substr(0, 60) + " is longer than 67 characters\n"},
      {{"Q:\\", "/V"}, {}, 254, "Zymarch Local Area Network...",
       "zymlan: the request directory Q:\\ is on drive Q:, which no DOS_DRIVE_Q setting maps\n"},
      {{"Q:\\", "/V"}, {"DOS_DRIVE_Q=srv/req"}, 254, "Zymarch Local Area Network...",
       "zymlan: the request directory Q:\\ is on drive Q:, which no DOS_DRIVE_Q setting maps\n"},
  };
  // Each case gets a new scratch directory, so the check that nothing was made cannot be disturbed
  // by the case before. A relative path for Q: must give the same refusal as no setting at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + (c.env.empty() ? "" : " " + c.env[0]));
    test::ScratchDir dir;
    test::RunOptions o;
    o.argv = {ZYMLAN_BIN};
    o.argv.insert(o.argv.end(), c.args.begin(), c.args.end());
    o.env = c.env;
    o.cwd = dir.path();
    test::RunResult r = test::run(o);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // An expected text that ends in three dots is compared without them and only as far as it
    // goes; any other must match the whole output.
    if (c.out.size() > 3 && c.out.compare(c.out.size() - 3, 3, "...") == 0) {
      EXPECT_EQ(r.out.substr(0, c.out.size() - 3), c.out.substr(0, c.out.size() - 3)) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{});
  }
}

// `--stats DIR` prints what a STATS request would answer, from the file
// alone: the counts and the date of the last reset.
TEST(ZymlanTest, StatsOptionPrintsTheReportOfAStatisticsFile) {
  test::ScratchDir dir;
  zymlan::TransferStats stats;
  zymlan::reset_stats(stats, "01/02/26", "03:04:05");
  // Slot 3 is drive D, counted from A as 0. The totals are stored and not summed up from the
  // drives, so the total slot is filled as well.
  stats.files[3] = 2;
  stats.bytes[3] = 5000;
  stats.seconds[3] = 2;
  stats.files[zymlan::TOTAL_SLOT] = 2;
  stats.bytes[zymlan::TOTAL_SLOT] = 5000;
  stats.seconds[zymlan::TOTAL_SLOT] = 2;
  const auto image = zymlan::encode_stats(stats);
  test::make_dir(dir / "state");
  // Built from the iterators of the image, so that its zero bytes are kept and do not end the
  // string.
  test::write_file(dir / "state/ZYMLAN.DAT", std::string(image.begin(), image.end()));

  test::RunOptions o;
  o.argv = {ZYMLAN_BIN, "--stats", dir / "state"};
  test::RunResult r = test::run(o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // These 50 characters hold the date and time given to reset_stats. What follows up to the line's
  // end is not compared; the check goes on at the first line feed.
  ASSERT_EQ(r.out.substr(0, 50), " Transfer Statistics From 01/02/26 at 03:04:05 to ");
  const std::string rest = r.out.substr(r.out.find('\n'));
  // The last column is bytes by seconds: 5000 / 2 = 2500. Drives without transfers have no row.
  EXPECT_EQ(rest, "\n\n drive       files         bytes       seconds     bytes/sec\n\n"
                  "   D             2          5000             2          2500\n"
                  "\n****             2          5000             2          2500\n \n");

  // The directory may also follow an equals sign. A missing file ends with 1, not with the 254 of
  // a start that is refused.
  o.argv = {ZYMLAN_BIN, "--stats=" + dir / "none"};
  r = test::run(o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("zymlan: no statistics file ZYMLAN.DAT"), std::string::npos) << r.err;
}

// `--check` with the service's own command line says what a start would
// meet, touching nothing: all well gives 0, any problem 1.
TEST(ZymlanTest, CheckOptionSaysWhatAStartWouldMeet) {
  test::ScratchDir dir;
  test::make_dir(dir / "req");
  test::RunOptions o = service_options(dir, {"--check", "R:\\", "R:\\ZYMLAN.LOG", "/V"});
  test::RunResult good = test::run(o);
  EXPECT_EQ(good.exit_code, 0) << good.out << good.err;
  for (const char* shown : {"Request directory R:\\ is ", "Exam file extension translations...", "All is well.\n"})
    EXPECT_NE(good.out.find(shown), std::string::npos) << shown << "\n" << good.out;

  // The exam line is in order and is only shown again in the output. The three problems are the
  // swap value, the missing request directory and the relative path for drive X.
  test::write_file(dir / "Zymlan.Cfg", "exam zip unzip -l\r\nswap seven\r\n");
  o = service_options(dir, {"--check", "R:\\MISSING", "/V"});
  o.env.push_back("DOS_DRIVE_X=relative/dir");
  test::RunResult bad = test::run(o);
  EXPECT_EQ(bad.exit_code, 1) << bad.out;
  for (const char* shown : {"DOS_DRIVE_X=relative/dir: not an absolute host directory", "R:\\MISSING\\ is not there",
                            "Swap setting is not a number", " zip unzip -l", "3 problems found.\n"})
    EXPECT_NE(bad.out.find(shown), std::string::npos) << shown << "\n" << bad.out;
  // Nothing was made: no lock, no log, no statistics.
  EXPECT_EQ(test::list_dir(dir / "req"), std::vector<std::string>{});
  // Capital letters sort before small ones in this listing. ZYMLAN.DAT must not be in it, since a
  // check writes no statistics.
  EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"Zymlan.Cfg", "req"}));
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
  // The request file is still there while the busy marker stands; both are gone once the answer
  // has been written.
  EXPECT_TRUE(test::exists(req + "/LAN05.REQ"));
  EXPECT_TRUE(test::eventually([&] { return test::exists(req + "/LAN05.ACK"); }));
  // No signal is sent: the service must end by itself, with the number from the request as its
  // exit status.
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

// A board on a share creates its request and writes it 50 ms later: the
// answer comes a busy wait after it is complete, with nothing shown of
// the moment it was empty and no empty temporary left meanwhile.
TEST(ZymlanTest, ARequestCreatedThenWrittenIsAnsweredOnce) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  test::make_dir(req);
  std::unique_ptr<test::Child> service =
      test::start_service(service_options(dir, {"R:\\", "/V", "/T1"}), dir / "out", dir / "err");
  ASSERT_TRUE(service);
  test::write_in_two_steps(req + "/LAN05.REQ", "STATS\r\n\r\ntwo steps\r\n", 50ms);
  // Taken after the second write, so the time measured from here can only be a little shorter than
  // the real wait. That is why a wait of one second is checked as at least 900 ms.
  const auto complete = std::chrono::steady_clock::now();
  // A response temporary beside the busy marker before the request is
  // taken is one left over from marking the line busy a second time.
  bool left_over = false;
  EXPECT_TRUE(test::eventually([&] {
    // Once seen, the state stays noted, even if later polls no longer find the files. All three
    // must be there in the same poll, because the temporary has its proper place later, when the
    // request is being answered.
    left_over = left_over || (test::exists(req + "/LAN05.$$3") && test::exists(req + "/ZYMLAN05.BSY") &&
                              test::exists(req + "/LAN05.REQ"));
    return test::exists(req + "/LAN05.RSP");
  }));
  // The wait that comes after the request is complete, whole.
  EXPECT_GE(std::chrono::steady_clock::now() - complete, 900ms);
  EXPECT_FALSE(left_over);
  service->send(SIGTERM);
  std::optional<test::RunResult> r = service->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(test::read_file(req + "/LAN05.RSP").find(" Transfer Statistics From"), std::string::npos);
  EXPECT_EQ(r->out.find("still"), std::string::npos) << r->out;
  size_t processing = 0;
  // One request must show up as one, although the service could have met it both empty and filled.
  for (size_t at = r->out.find("Processing"); at != std::string::npos; at = r->out.find("Processing", at + 1)) ++processing;
  EXPECT_EQ(processing, 1u);
  EXPECT_FALSE(test::exists(req + "/LAN05.$$3"));
}

TEST(ZymlanTest, TerminateIsTheOperatorShutdown) {
  test::ScratchDir dir;
  test::make_dir(dir / "req");
  test::Child service(service_options(dir, {"R:\\", "W.LOG", "/V"}), dir / "out", dir / "err");
  // The status text shows that the service has come to its polling. A signal sent earlier could
  // meet the program while it is still starting.
  ASSERT_TRUE(test::eventually([&] { return test::read_file(dir / "out").find("cps: 0]") != std::string::npos; }));
  service.send(test::kSigTerm);
  std::optional<test::RunResult> r = service.wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  // The statistics are written at the shutdown even when there was no transfer, in a file of 370
  // bytes.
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
  // The refusal has to come before the second service begins to poll, or both could take the same
  // request.
  EXPECT_EQ(refused.out.find("Waiting for files"), std::string::npos);

  // The kernel drops the lock of a killed service.
  first->send(test::kSigKill);
  // The first process must have ended before the third starts, or its lock might still be held.
  ASSERT_TRUE(first->wait(10s).has_value());
  first.reset();
  // Started with the very options that were refused above, so the only difference is that the
  // first service is gone.
  std::unique_ptr<test::Child> third = test::start_service(second, dir / "out3", dir / "err3");
  ASSERT_TRUE(third);
  third->send(test::kSigTerm);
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
  // Looks through the command lines of all processes in /proc. The arguments there are parted by
  // zero bytes and not by blanks, so the two words are searched for one by one. The unusual number
  // keeps other sleeps out.
  auto sleeping = [] {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string cmdline = test::read_file(entry.path() / "cmdline");
      if (cmdline.find("sleep") != std::string::npos && cmdline.find("4321") != std::string::npos) return true;
    }
    return false;
  };
  // The stop is sent only when the command is known to run; before that it would be an ordinary
  // shutdown.
  ASSERT_TRUE(test::eventually(sleeping));
  service->send(test::kSigTerm);
  std::optional<test::RunResult> r = service->wait(20s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_NE(r->out.find("  stopped: the command was ended before its end; no answer.\n"), std::string::npos) << r->out;
  EXPECT_FALSE(test::exists(req + "/LAN05.RSP"));  // a cut answer is none
  EXPECT_FALSE(test::exists(req + "/LAN05.$$3"));
  EXPECT_NE(test::read_file(req + "/ZYMLAN.LOG").find(" Shutdown ZYMLAN v1.00\r\n"), std::string::npos);
  EXPECT_EQ(test::read_file(dir / "ZYMLAN.DAT").size(), 370u);
  // The service has ended by now, but the sleep is a process of its own and must be gone too. It
  // may need a moment for that, so this is polled.
  EXPECT_TRUE(test::eventually([&] { return !sleeping(); }));
}

TEST(ZymlanTest, StatsResetAndTheirLogLines) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  test::make_dir(req);
  test::Child service(service_options(dir, {"R:\\", "ZYMLAN.LOG", "/V", "/T1"}), dir / "out", dir / "err");
  // Nothing waits for the service to be ready, so the two requests may be there before its first
  // poll.
  test::write_file(req + "/LAN01.REQ", "STATS\r\n\r\nfirst\r\n");
  test::write_file(req + "/LAN02.REQ", "RESET\r\n\r\nsecond\r\n");
  ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN02.RSP"); }));
  service.send(test::kSigTerm);
  ASSERT_TRUE(service.wait(10s).has_value());

  std::string report = test::read_file(req + "/LAN01.RSP");
  // No drive has transfers, so the row of totals follows the heading at once. A response file ends
  // its lines with CR LF, where the output of --stats has line feeds alone.
  const std::string tail =
      "\r\n\r\n drive       files         bytes       seconds     bytes/sec\r\n\r\n"
      "\r\n****             0             0             0             0\r\n \r\n";
  ASSERT_GT(report.size(), tail.size());
  EXPECT_EQ(report.substr(0, 26), " Transfer Statistics From ");
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(test::read_file(req + "/LAN02.RSP"), "ZYMLAN statistics: reset complete.");
  std::string image = test::read_file(dir / "ZYMLAN.DAT");
  ASSERT_EQ(image.size(), 370u);
  // The first 34 bytes are not compared. The other 336, up to the size of 370, must all be zero
  // after the reset.
  EXPECT_EQ(image.substr(34, 336), std::string(336, '\0'));

  std::string log = test::read_file(dir / "ZYMLAN.LOG");
  size_t at = 0;
  for (const char* event : {"00 ", " Startup ZYMLAN v1.00\r\n", "01 ", " STATS\r\n", "02 ", " RESET\r\n",
                            "00 ", " Shutdown ZYMLAN v1.00\r\n"}) {
    // Each search starts where the last one matched, so the events must come in this order; other
    // text between them is allowed.
    at = log.find(event, at);
    ASSERT_NE(at, std::string::npos) << event << " in " << log;
  }
}

TEST(ZymlanTest, CopyOfTenMebibytesAndACopyThatFails) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  for (const char* sub : {"req", "DL", "OUT"}) test::make_dir(dir / sub);
  std::string big(10u << 20, '\0');
  // The second term moves the pattern on by one after each 65280 bytes, so no two pieces of that
  // length in the file are alike. A piece copied twice or put in the wrong place would be noticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + i / 65280) % 253);
  test::write_file(dir / "DL/BIG.ZIP", big);
  // The part below a second is there on purpose: the copy must keep the time of the original to
  // the nanosecond.
  const test::Stamp stamp = {1'650'000'000, 987'654'321};
  ASSERT_TRUE(test::set_modification_time(dir / "DL/BIG.ZIP", stamp));
  test::write_file(dir / "OUT/KEEP.ZIP", "keep");

  test::RunOptions o = service_options(dir, {"R:\\", "W:\\ZYMLAN.LOG", "/V", "/T1"});
  o.env.push_back("DOS_DRIVE_W=" + dir.path());
  std::unique_ptr<test::Child> service = test::start_service(o, dir / "out", dir / "err");
  ASSERT_TRUE(service);
  // A failed ASSERT leaves only this lambda and not the test. Each call waits for its answer, so
  // the second request is written when the first has been served.
  auto request = [&](const std::string& line, const std::string& content) {
    ASSERT_TRUE(test::put_request(req, line, content));
    ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN" + line + ".RSP"); }));
  };
  // The built-in interpreter's COPY shows what the shell command was given.
  request("05", "COPY W:\\DL\\BIG.ZIP W:\\OUT\\BIG.ZIP\r\nCOPY %s W:\\OUT\\SEEN.ZIP\r\nten mebibytes\r\n");
  // The source is missing and the target exists. The failure must leave the old KEEP.ZIP as it
  // was.
  request("06", "COPY W:\\DL\\NONE.ZIP W:\\OUT\\KEEP.ZIP\r\n\r\nmissing\r\n");
  service->send(test::kSigTerm);
  std::optional<test::RunResult> r = service->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);

  EXPECT_EQ(test::read_file(req + "/LAN05.RSP"), "ZYMLAN: Copy successful.");
  // Compared inside EXPECT_TRUE, so that a difference does not print ten mebibytes twice.
  EXPECT_TRUE(test::read_file(dir / "OUT/BIG.ZIP") == big);
  ASSERT_TRUE(test::exists(dir / "OUT/BIG.ZIP"));
  const test::Stamp copied = test::modification_time(dir / "OUT/BIG.ZIP");
  EXPECT_EQ(copied.seconds, stamp.seconds);
  EXPECT_EQ(copied.nanoseconds, stamp.nanoseconds);
  EXPECT_EQ(test::list_dir(dir / "OUT"), (std::vector<std::string>{"BIG.ZIP", "KEEP.ZIP", "SEEN.ZIP"}));
  EXPECT_TRUE(test::read_file(dir / "OUT/SEEN.ZIP") == big);  // the temporary held the whole copy
  // The %s of the request became the name of the temporary. So the shell command runs before the
  // copy gets its final name, and the listing above shows that no temporary is left.
  EXPECT_NE(r->out.find("  shell: COPY W:\\OUT\\BIG.$$2 W:\\OUT\\SEEN.ZIP\n"), std::string::npos) << r->out;

  EXPECT_EQ(test::read_file(req + "/LAN06.RSP"), "ZYMLAN: No such file or directory\r\n");
  EXPECT_EQ(test::read_file(dir / "OUT/KEEP.ZIP"), "keep");
  EXPECT_NE(r->out.find("\n  COPY FAIL 2\n  : No such file or directory\n"), std::string::npos);

  const std::string image = test::read_file(dir / "ZYMLAN.DAT");
  zymlan::TransferStats saved;
  zymlan::decode_stats(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()), saved);
  // W: is slot 22, and it must hold the same figures as the total. One file is counted, neither
  // the failed copy nor the shell command's own COPY.
  for (int slot : {'W' - 'A', zymlan::TOTAL_SLOT}) {
    EXPECT_EQ(saved.files[slot], 1.0f);
    // 10 times 2 to the 20th has an exact float value, so equality may be asked for. The seconds
    // depend on the host, and only their lower limit of 1 is checked.
    EXPECT_EQ(saved.bytes[slot], 10485760.0f);
    EXPECT_GE(saved.seconds[slot], 1.0f);
  }
  const std::string log = test::read_file(dir / "ZYMLAN.LOG");
  // The leading CR LF ties the match to the start of a line. After the two paths come the bytes,
  // two more numbers and the note from the request's third line.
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
  // Idle again, the last request's status line is ended.
  EXPECT_TRUE(test::eventually([&] {
    // The closing bracket alone could belong to an earlier request, so the output of the last one,
    // hello, has to be there as well.
    const std::string out = test::read_file(dir / "out");
    return out.size() > 2 && out.compare(out.size() - 2, 2, "]\n") == 0 && out.find("hello") != std::string::npos;
  })) << test::read_file(dir / "out");
  service->send(test::kSigTerm);
  std::optional<test::RunResult> r = service->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  for (const char* shown : {"\nWaiting for files: R:\\Lan*.Req\n", "\n  file length ............ 200000\n",
                            "\n  COPY FAIL 2\n", " Transfer Statistics From "}) {
    EXPECT_NE(r->out.find(shown), std::string::npos) << shown;
  }
  // Only a line feed and the characters from blank to tilde may occur. A carriage return, a tab,
  // an escape sequence or a byte above 126 stops the loop with its number.
  for (char c : r->out) {
    ASSERT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "character " << int(c) << " in\n" << r->out;
  }
  // Each line is whole when written, the status line of the last request
  // too, and none holds only blanks.
  EXPECT_FALSE(std::regex_search(r->out, std::regex("\n *\n"))) << r->out;
}

}  // namespace
