// What a service meets on a real machine: a share that is not there yet or
// goes away for a while, a stop in the middle of a copy, a working
// directory it may not write.
#include <filesystem>

#include <gtest/gtest.h>

#include <filesystem>

#include "service/transfer_stats.h"
#include "tests/support/host_conditions.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"

namespace {

using namespace std::chrono_literals;

test::RunOptions service_options(const test::ScratchDir& dir, const std::string& req) {
  test::RunOptions o;
  o.argv = {ZYMLAN_BIN, "R:\\", "/V", "/T1"};
  o.env = {"DOS_DRIVE_R=" + req, "DOS_DRIVE_D=" + dir / "dl"};
  o.cwd = dir / "state";
  return o;
}

void make_dirs(const test::ScratchDir& dir) {
  for (const char* sub : {"state", "dl"}) test::make_dir(dir / sub);
}

// Puts a request in place and waits for the answer.
std::string ask(const std::string& req, const std::string& line, const std::string& function) {
  EXPECT_TRUE(test::put_request(req, line, function + "\r\n\r\nnote\r\n"));
  const std::string rsp = req + "/LAN" + line + ".RSP";
  EXPECT_TRUE(test::eventually([&] { return test::exists(rsp); })) << function;
  return test::exists(rsp) ? test::read_file(rsp) : "";
}

std::string stats_report_head() { return " Transfer Statistics From "; }

TEST(ServiceFaultsTest, ShareMountedLateOrGoneForAWhileIsWatchedUntilItIsBack) {
  test::ScratchDir dir;
  make_dirs(dir);
  const std::string share = dir / "share";
  const std::string req = share + "/req";
  // Started before the share is there.
  std::unique_ptr<test::Child> service = test::start_service(service_options(dir, req), dir / "out", dir / "err");
  ASSERT_TRUE(service);
  test::make_dir(share);
  test::make_dir(req);
  EXPECT_EQ(ask(req, "01", "STATS").substr(0, 26), stats_report_head());
  // Unmounted, a request written meanwhile on the board's side, back.
  ASSERT_EQ(std::rename(share.c_str(), (dir / "away").c_str()), 0);
  test::write_file(dir / "away/req/LAN02.REQ", "STATS\r\n\r\nwhile away\r\n");
  test::make_dir(share);  // an empty mount point for a moment
  ASSERT_TRUE(std::filesystem::remove(share));
  ASSERT_EQ(std::rename((dir / "away").c_str(), share.c_str()), 0);
  EXPECT_TRUE(test::eventually([&] { return test::exists(req + "/LAN02.RSP"); }));
  EXPECT_EQ(ask(req, "03", "RESET"), "ZYMLAN statistics: reset complete.");
  service->send(test::kSigTerm);
  std::optional<test::RunResult> r = service->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
}

TEST(ServiceFaultsTest, StopDuringACopyFinishesItAndSavesTheStatistics) {
  test::ScratchDir dir;
  make_dirs(dir);
  const std::string req = dir / "req";
  test::make_dir(req);
  const std::string big(64u << 20, 'b');
  test::write_file(dir / "dl/BIG.ZIP", big);
  test::write_file(dir / "dl/OUT.ZIP", "old");
  std::unique_ptr<test::Child> service = test::start_service(service_options(dir, req), dir / "out", dir / "err");
  ASSERT_TRUE(service);
  ASSERT_TRUE(test::put_request(req, "01", "COPY D:\\BIG.ZIP D:\\OUT.ZIP\r\n\r\nstopped\r\n"));
  // Taken: the copy is under way (or just about to be) when the stop comes.
  ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN01.ACK"); }));
  service->send(test::kSigTerm);
  std::optional<test::RunResult> r = service->wait(60s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(test::read_file(req + "/LAN01.RSP"), "ZYMLAN: Copy successful.");
  EXPECT_TRUE(test::read_file(dir / "dl/OUT.ZIP") == big);
  EXPECT_EQ(test::list_dir(dir / "dl"), (std::vector<std::string>{"BIG.ZIP", "OUT.ZIP"}));  // no temporary left
  const std::string image = test::read_file(dir / "state/ZYMLAN.DAT");
  zymlan::TransferStats saved;
  zymlan::decode_stats(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()), saved);
  EXPECT_EQ(saved.files[zymlan::TOTAL_SLOT], 1.0f);
  EXPECT_EQ(saved.bytes[zymlan::TOTAL_SLOT], static_cast<float>(big.size()));
}

// A stop while a COPY's shell command runs drops the copy: nothing of it
// is counted, logged as copied or put in place.
TEST(ServiceFaultsTest, StopDuringACopysShellCommandCountsNothing) {
  test::ScratchDir dir;
  make_dirs(dir);
  const std::string req = dir / "req";
  test::make_dir(req);
  test::write_file(dir / "dl/SRC.ZIP", "new data");
  test::write_file(dir / "dl/OUT.ZIP", "old");
  test::RunOptions o = service_options(dir, req);
  o.argv = {ZYMLAN_BIN, "R:\\", "R:\\ZYM.LOG", "/V", "/T1"};
  std::unique_ptr<test::Child> service = test::start_service(o, dir / "out", dir / "err");
  ASSERT_TRUE(service);
  ASSERT_TRUE(test::put_request(req, "01", "COPY D:\\SRC.ZIP D:\\OUT.ZIP\r\nSLEEP 4322\r\ndropped\r\n"));
  auto sleeping = [] {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string cmdline = test::read_file(entry.path() / "cmdline");
      if (cmdline.find("sleep") != std::string::npos && cmdline.find("4322") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(test::eventually(sleeping));
  service->send(SIGTERM);
  std::optional<test::RunResult> r = service->wait(20s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_FALSE(test::exists(req + "/LAN01.RSP"));
  EXPECT_EQ(test::read_file(dir / "dl/OUT.ZIP"), "old");
  const std::string image = test::read_file(dir / "state/ZYMLAN.DAT");
  zymlan::TransferStats saved;
  zymlan::decode_stats(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()), saved);
  EXPECT_EQ(saved.files[zymlan::TOTAL_SLOT], 0.0f);
  EXPECT_EQ(saved.bytes[zymlan::TOTAL_SLOT], 0.0f);
  EXPECT_EQ(test::read_file(req + "/ZYM.LOG").find("COPY D:"), std::string::npos) << test::read_file(req + "/ZYM.LOG");
}

// One service per directory for the whole run: the board's DEL and REN
// cannot take the lock file away, and a directory replaced under the
// service is locked again, so a second service still ends with 254.
TEST(ServiceFaultsTest, TheLockHoldsForTheWholeRun) {
  test::ScratchDir dir;
  make_dirs(dir);
  const std::string req = dir / "req";
  test::make_dir(req);
  std::unique_ptr<test::Child> service = test::start_service(service_options(dir, req), dir / "out", dir / "err");
  ASSERT_TRUE(service);
  EXPECT_EQ(ask(req, "01", "DOS DEL R:\\ZYMLAN.LCK"), "Access denied\r\n");
  EXPECT_EQ(ask(req, "02", "DOS REN R:\\ZYMLAN.LCK GONE.LCK"), "Duplicate file name or file not found\r\n");
  EXPECT_TRUE(test::exists(req + "/ZYMLAN.LCK"));
  std::filesystem::remove_all(req);
  std::filesystem::create_directory(req);
  EXPECT_EQ(ask(req, "03", "STATS").substr(0, 26), stats_report_head());
  std::optional<test::RunResult> second =
      test::Child(service_options(dir, req), dir / "out2", dir / "err2").wait(20s);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->exit_code, 254);
  EXPECT_TRUE(test::exists(req + "/LAN03.RSP"));  // the first one's answer stays
  service->send(SIGTERM);
  ASSERT_TRUE(service->wait(10s).has_value());
}

// A DOS request whose answer fills the space it may take (here the file
// size limit of the service and its children) gets no cut answer: none is
// put in place, the error is shown, the line stays busy as for any answer
// that cannot be written.
TEST(ServiceFaultsTest, AnAnswerThatDoesNotFitIsNeverCut) {
  test::ScratchDir dir;
  make_dirs(dir);
  const std::string req = dir / "req";
  test::make_dir(req);
  for (int i = 0; i < 300; ++i) test::write_file(dir / ("dl/FILE" + std::to_string(i) + ".TXT"), "");
  test::RunOptions o = service_options(dir, req);
  o.argv.insert(o.argv.begin(), {"/bin/sh", "-c", "ulimit -f 16; exec \"$@\"", "sh"});
  std::unique_ptr<test::Child> service = test::start_service(o, dir / "out", dir / "err");
  ASSERT_TRUE(service);
  ASSERT_TRUE(test::put_request(req, "01", "DOS DIR D:\\\r\n\r\nbig\r\n"));
  EXPECT_TRUE(test::eventually([&] {
    return test::read_file(dir / "out").find("cannot write R:\\LAN01.$$3: No space left on device") != std::string::npos;
  })) << test::read_file(dir / "out");
  EXPECT_FALSE(test::exists(req + "/LAN01.RSP"));
  EXPECT_FALSE(test::exists(req + "/LAN01.$$3"));
  EXPECT_TRUE(test::exists(req + "/ZYMLAN01.BSY"));
  // A small answer still fits.
  EXPECT_EQ(ask(req, "02", "DOS VER"), "\r\nDOS Version 5.00\r\n\r\n");
  service->send(SIGTERM);
  ASSERT_TRUE(service->wait(10s).has_value());
}

// A unit whose User= may not write its working directory: requests are
// still answered, and what cannot be kept is said, not lost in silence.
TEST(ServiceFaultsTest, WorkingDirectoryItCannotWriteIsSaidAndRequestsAreAnswered) {
  test::ScratchDir dir;
  make_dirs(dir);
  const std::string req = dir / "req";
  test::make_dir(req);
  test::RunOptions o = service_options(dir, req);
  o.argv = {ZYMLAN_BIN, "R:\\", "ZYMLAN.LOG", "/V", "/T1"};  // the log in the working directory too
  if (test::running_as_root()) {
    // Root writes anywhere: run as nobody, in a directory root owns.
    const std::string setpriv = test::host_program("setpriv");
    if (setpriv.empty()) GTEST_SKIP() << "setpriv (util-linux) is missing to run as nobody";
    std::filesystem::permissions(dir.path(), std::filesystem::perms{0755});
    std::filesystem::permissions(req, std::filesystem::perms{0777});
    o.argv.insert(o.argv.begin(), {setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  } else {
    std::filesystem::permissions(dir / "state", std::filesystem::perms{0555});
  }
  std::unique_ptr<test::Child> service = test::start_service(o, dir / "out", dir / "err");
  ASSERT_TRUE(service) << test::read_file(dir / "err");
  EXPECT_EQ(ask(req, "01", "STATS").substr(0, 26), stats_report_head());
  service->send(test::kSigTerm);
  std::optional<test::RunResult> r = service->wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_NE(r->out.find("Error opening log file 'ZYMLAN.LOG' - Permission denied\n"), std::string::npos) << r->out;
  EXPECT_NE(r->out.find("cannot save the statistics to ZYMLAN.DAT: Permission denied\n"), std::string::npos) << r->out;
  EXPECT_FALSE(test::exists(dir / "state/ZYMLAN.DAT"));
}

}  // namespace
