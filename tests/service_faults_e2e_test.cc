// What a service meets on a real machine: a share that is not there yet or
// goes away for a while, a stop in the middle of a copy, a working
// directory it may not write.
#include <filesystem>

#include <gtest/gtest.h>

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
