// The real program with `swap 7` in its configuration: every command runs
// through the swapping launcher, and the board gets the same answers as
// with swapping off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/host_conditions.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"

namespace {

class SwapE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_dir(req_);
    test::make_dir(dl_);
    test::make_dir(out_);
    test::make_dir(tmp_);
    test::write_file(dl_ + "/README.TXT", "read me\n");
    test::RunOptions zip;
    zip.argv = {"/usr/bin/zip", "-q", "T.ZIP", "README.TXT"};
    zip.cwd = dl_;
    ASSERT_EQ(test::run(zip).exit_code, 0);
  }

  // One run of the service with `swap_line` in its configuration, asked
  // each request in turn; the answers, and what it printed.
  std::vector<std::string> answers(const std::string& swap_line, const std::vector<std::string>& requests,
                                   std::string& printed, std::vector<std::string> argv = {"/V"},
                                   const std::vector<std::string>& env = {}) {
    test::write_file(dir_ / "Zymlan.Cfg", "exam zip unzip -l\r\n" + swap_line + "\r\n");
    test::RunOptions o;
    o.argv = {ZYMLAN_BIN, "R:\\", "/T0"};
    o.argv.insert(o.argv.end(), argv.begin(), argv.end());
    o.env = {"DOS_DRIVE_R=" + req_, "DOS_DRIVE_D=" + dir_.path(), "TMP=" + tmp_, "TEMP=" + tmp_, "TERM=dumb"};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.cwd = dir_.path();
    const std::unique_ptr<test::Child> service = test::start_service(o, dir_ / "out", dir_ / "err");
    if (!service) {
      ADD_FAILURE() << "the service never waited for files";
      printed = test::read_file(dir_ / "out");
      return {};
    }
    std::vector<std::string> out;
    for (const std::string& request : requests) {
      test::put_request(req_, "05", request);
      const std::string rsp = req_ + "/LAN05.RSP";
      EXPECT_TRUE(test::eventually([&] { return test::exists(rsp) && !test::exists(req_ + "/ZYMLAN05.BSY"); }))
          << request;
      out.push_back(test::exists(rsp) ? test::read_file(rsp) : "(none)");
      std::remove(rsp.c_str());
      std::remove((req_ + "/LAN05.ACK").c_str());
      EXPECT_EQ(test::list_dir(tmp_), std::vector<std::string>{}) << "a swap file was left behind";
    }
    service->send(test::kSigTerm);
    const std::optional<test::RunResult> end = service->wait(std::chrono::seconds(20));
    EXPECT_TRUE(end && end->exit_code == 0);
    printed = test::read_file(dir_ / "out");
    return out;
  }

  // The service at /T0 in console mode with `config` as its Zymlan.Cfg,
  // once it waits for files; null when it never gets there.
  std::unique_ptr<test::Child> start(const std::string& config, const std::vector<std::string>& env = {}) {
    test::write_file(dir_ / "Zymlan.Cfg", config + "\r\n");
    test::RunOptions o;
    o.argv = {ZYMLAN_BIN, "R:\\", "/T0", "/V"};
    o.env = {"DOS_DRIVE_R=" + req_, "DOS_DRIVE_D=" + dir_.path(), "TMP=" + tmp_};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.cwd = dir_.path();
    return test::start_service(o, dir_ / "out", dir_ / "err");
  }

  test::ScratchDir dir_;
  const std::string req_ = dir_ / "req";
  const std::string dl_ = dir_ / "DL";
  const std::string out_ = dir_ / "OUT";
  const std::string tmp_ = dir_ / "TMP";
};

TEST_F(SwapE2eTest, AnswersAreTheSameAsWithSwappingOff) {
  const std::vector<std::string> requests = {
      "EXAM D:\\DL\\T.ZIP\r\n\r\nlisting\r\n",
      "DOS unzip -l D:\\DL\\T.ZIP\r\n\r\ndos\r\n",
      "COPY D:\\DL\\README.TXT D:\\OUT\\README.TXT\r\ncp %s D:\\OUT\\SEEN.TXT\r\ncopy\r\n",
  };
  std::string unswapped_out;
  const std::vector<std::string> unswapped = answers("", requests, unswapped_out);
  ASSERT_EQ(test::read_file(out_ + "/SEEN.TXT"), "read me\n");
  std::remove((out_ + "/SEEN.TXT").c_str());
  std::remove((out_ + "/README.TXT").c_str());

  // Through each store; without /V, since swapping means console mode.
  for (const char* line : {"swap 7", "swap 0x0001", "swap 2", "swap 0x4"}) {
    SCOPED_TRACE(line);
    std::string swapped_out;
    EXPECT_EQ(answers(line, requests, swapped_out, {}), unswapped);
    EXPECT_EQ(test::read_file(out_ + "/SEEN.TXT"), "read me\n");
    std::remove((out_ + "/SEEN.TXT").c_str());
    std::remove((out_ + "/README.TXT").c_str());
    EXPECT_EQ(swapped_out.find('\x1b'), std::string::npos) << "not console output";
  }
}

TEST_F(SwapE2eTest, BadSwapLinesAreRefusedAndChainModeEndsAfterOneRequest) {
  for (const char* line : {"swap seven", "swap -1", "swap 0x10000", "swap 7 8"}) {
    SCOPED_TRACE(line);
    std::string printed;
    answers(line, {}, printed);
    EXPECT_NE(printed.find("Swap setting is not a number from 0 to 65535 (or 0x0000 to 0xFFFF). Ignoring:\n " +
                           std::string(line)),
              std::string::npos)
        << printed;
  }

  // 0x8000: the child runs in place of the service, which ends with the
  // child's exit code.
  test::write_file(dl_ + "/FAIL.BAT", "@echo off\r\nrem\r\n");
  std::unique_ptr<test::Child> service = start("swap 0x8000");
  ASSERT_TRUE(service);
  test::put_request(req_, "05", "DOS unzip -Z D:\\DL\\NONE.ZIP\r\n\r\nchain\r\n");
  const std::optional<test::RunResult> end = service->wait(std::chrono::seconds(20));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 9);  // unzip's "no such zipfile"
}

TEST_F(SwapE2eTest, ACommandThatCannotRunSwappedIsToldInTheWindow) {
  // An internal command is no program file: the swapping launcher runs
  // nothing, and the sysop is told why instead of seeing no output at all.
  std::unique_ptr<test::Child> service = start("swap 7");
  ASSERT_TRUE(service);
  test::put_request(req_, "05", "DOS VER\r\n\r\nversion\r\n");
  EXPECT_TRUE(test::eventually([&] {
    return test::read_file(dir_ / "out").find("VER not run: no program file of that name") != std::string::npos;
  })) << test::read_file(dir_ / "out");
  service->send(test::kSigTerm);
  const std::optional<test::RunResult> end = service->wait(std::chrono::seconds(20));
  EXPECT_TRUE(end && end->exit_code == 0);
}

TEST_F(SwapE2eTest, DosCommandWordsKeepTheirDosMeaningSwappedOrNot) {
  // Host tools of DOS's names first along PATH, each leaving a mark if it
  // ever runs.
  const std::string bin = dir_ / "BIN";
  test::make_dir(bin);
  for (const char* name : {"echo", "dir", "find", "sort", "more"}) {
    test::write_file(bin + "/" + name, "#!/bin/sh\ntouch " + dir_ / "ran-" + name + "\necho GOTCHA\n");
    test::RunOptions chmod;
    chmod.argv = {"/bin/chmod", "755", bin + "/" + name};
    ASSERT_EQ(test::run(chmod).exit_code, 0);
  }
  const char* host_path = std::getenv("PATH");
  const std::vector<std::string> env = {"PATH=" + bin + ":" + (host_path ? host_path : "/usr/bin:/bin")};
  test::write_file(dl_ + "/NAMES.TXT", "beta\r\nAlpha\r\n");
  const std::vector<std::string> requests = {
      "DOS FIND \"read\" D:\\DL\\README.TXT\r\n\r\nfind\r\n",
      "DOS SORT /R < D:\\DL\\NAMES.TXT\r\n\r\nsort\r\n",
      "DOS MORE < D:\\DL\\NAMES.TXT\r\n\r\nmore\r\n",
  };
  const std::vector<std::string> expected = {
      "\r\n---------- D:\\DL\\README.TXT\r\nread me\r\n",
      "beta\r\nAlpha\r\n",
      "\r\nbeta\r\nAlpha\r\n",
  };
  std::string printed;
  EXPECT_EQ(answers("swap 7", requests, printed, {}, env), expected);
  // Unswapped the same, and the internal commands are the interpreter's.
  std::vector<std::string> unswapped = requests;
  unswapped.push_back("DOS ECHO hello\r\n\r\necho\r\n");
  unswapped.push_back("DOS DIR D:\\DL | FIND \"README\"\r\n\r\ndir\r\n");
  const std::vector<std::string> got = answers("", unswapped, printed, {"/V"}, env);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3), expected);
  EXPECT_EQ(got[3], "hello \r\n");
  EXPECT_NE(got[4].find("README   TXT"), std::string::npos) << got[4];
  EXPECT_EQ(got[4].find("ZIP"), std::string::npos) << got[4];

  // Swapped, an internal command is no program file: nothing runs, GNU's
  // echo and dir no more than ours.
  std::unique_ptr<test::Child> service = start("swap 7", env);
  ASSERT_TRUE(service);
  for (const char* word : {"ECHO", "dir"}) {
    test::put_request(req_, "05", "DOS " + std::string(word) + " D:\\DL\r\n\r\ninternal\r\n");
    EXPECT_TRUE(test::eventually([&] {
      return test::read_file(dir_ / "out").find(std::string(word) + " not run: no program file of that name") !=
             std::string::npos;
    })) << test::read_file(dir_ / "out");
    EXPECT_TRUE(test::eventually([&] { return !test::exists(req_ + "/LAN05.REQ"); }));
  }
  service->send(test::kSigTerm);
  const std::optional<test::RunResult> end = service->wait(std::chrono::seconds(20));
  EXPECT_TRUE(end && end->exit_code == 0);
  for (const std::string& name : test::list_dir(dir_.path())) EXPECT_NE(name.substr(0, 4), "ran-") << name;
}

}  // namespace
