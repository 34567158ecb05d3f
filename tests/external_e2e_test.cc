// EXAM and DOS through the real program, the built-in interpreter and
// Debian's archivers: what the board gets back is the lister's listing as
// DOS text.
#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"

namespace {

using namespace std::chrono_literals;

// Every line ends in CR LF, and no LF stands alone.
bool is_dos_text(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

class ExternalE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_dir(req_);
    test::make_dir(dl_);
    test::write_file(dir_ / "Zymlan.Cfg", test::read_file(std::string(SOURCE_DIR) + "/demo/Zymlan.Cfg"));
    test::write_file(dl_ + "/README.TXT", "read me\n");
  }

  // Makes an archive of README.TXT with a Debian archiver in the download
  // directory.
  void make_archive(const std::string& program, std::vector<std::string> args) {
    const std::string path = test::host_program(program);
    ASSERT_FALSE(path.empty()) << program << " is missing: scripts/setup.sh installs it";
    test::RunOptions o;
    o.argv = {path};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = dl_;
    test::RunResult r = test::run(o);
    ASSERT_EQ(r.exit_code, 0) << program << ": " << r.out << r.err;
  }

  void start(std::vector<std::string> env = {}) {
    test::RunOptions o;
    o.argv = {ZYMLAN_BIN, "R:\\", "R:\\ZYMLAN.LOG", "/V", "/T0"};
    o.env = {"DOS_DRIVE_R=" + req_, "DOS_DRIVE_D=" + dir_.path()};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.cwd = dir_.path();
    service_ = test::start_service(o, dir_ / "out", dir_ / "err");
    ASSERT_TRUE(service_);
  }

  // One request of line 05, answered: the response's content.
  std::string ask(const std::string& function_string) {
    test::put_request(req_, "05", function_string + "\r\n\r\ntest\r\n");
    const std::string rsp = req_ + "/LAN05.RSP";
    EXPECT_TRUE(test::eventually([&] { return test::exists(rsp) && !test::exists(req_ + "/ZYMLAN05.BSY"); }))
        << function_string;
    std::string out = test::exists(rsp) ? test::read_file(rsp) : "";
    std::remove(rsp.c_str());
    std::remove((req_ + "/LAN05.ACK").c_str());
    return out;
  }

  test::ScratchDir dir_;
  const std::string req_ = dir_ / "req";
  const std::string dl_ = dir_ / "DL";
  std::unique_ptr<test::Child> service_;
};

TEST_F(ExternalE2eTest, ExamListsRealArchivesAsDosText) {
  make_archive("zip", {"-q", "T.ZIP", "README.TXT"});
  make_archive("arj", {"a", "-i", "T.ARJ", "README.TXT"});
  make_archive("jlha", {"a", "T.LZH", "README.TXT"});
  start();
  for (const char* name : {"T.ZIP", "T.ARJ", "T.LZH"}) {
    const std::string answer = ask(std::string("EXAM d:\\dl\\") + name);
    EXPECT_TRUE(is_dos_text(answer)) << name << ":\n" << answer;
    // Listers show the member in the case they stored it.
    EXPECT_TRUE(answer.find("README.TXT") != std::string::npos || answer.find("readme.txt") != std::string::npos)
        << name << ":\n" << answer;
  }
  EXPECT_EQ(ask("EXAM D:\\DL\\FILE.XYZ"), "Unknown archive type -  D:\\DL\\FILE.XYZ \r\n");
  // A lister that finds no archive prints its complaint on its error
  // output; the answer holds what it printed on its standard output.
  EXPECT_EQ(ask("EXAM D:\\DL\\MISSING.ZIP").find("README"), std::string::npos);
  const std::string log = test::read_file(req_ + "/ZYMLAN.LOG");
  EXPECT_NE(log.find(" EXAM unzip -l  D:\\DL\\T.ZIP >R:\\LAN05.$$3\r\n"), std::string::npos) << log;
}

// The board's paths are C:\BBS\...: with C: mapped to its files the
// listers are still found, through the host root on a drive of its own.
TEST_F(ExternalE2eTest, ListersAreFoundWhenCIsTheBoardsDrive) {
  make_archive("zip", {"-q", "T.ZIP", "README.TXT"});
  start({"DOS_DRIVE_C=" + dir_.path(), "PATH=/usr/bin:/bin:/nonexistent/zym", "DOS_DRIVE_E=relative/dir"});
  const std::string answer = ask("EXAM C:\\DL\\T.ZIP");
  EXPECT_NE(answer.find("README.TXT"), std::string::npos) << answer;
  EXPECT_NE(ask("DOS TYPE C:\\DL\\README.TXT").find("read me"), std::string::npos);
  const std::string out = test::read_file(dir_ / "out");
  EXPECT_NE(out.find("\nDOS_DRIVE_E=relative/dir: not an absolute host directory, so drive E: is not mapped\n"),
            std::string::npos) << out;
  EXPECT_EQ(out.find("PATH directory"), std::string::npos) << out;  // the host drive reaches them all
}

TEST_F(ExternalE2eTest, PathDirectoriesOnNoDriveAreShownAtStartUp) {
  start({"DOS_DRIVE_C=" + dir_.path(), "DOS_DRIVE_Y=" + dl_, "PATH=/usr/bin:" + dl_});
  const std::string out = test::read_file(dir_ / "out");
  EXPECT_NE(out.find("\nPATH directory /usr/bin is on no drive: its programs are not found\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("PATH directory " + dl_), std::string::npos) << out;
}

TEST_F(ExternalE2eTest, DosAnswersWithTheCommandsOutput) {
  start();
  const std::string dir = ask("DOS DIR D:\\DL");
  EXPECT_TRUE(is_dos_text(dir)) << dir;
  EXPECT_NE(dir.find("README   TXT"), std::string::npos) << dir;
  // Metacharacters of a host shell mean nothing here.
  const std::string echo = ask("DOS echo a;b && `id` $(id)");
  EXPECT_EQ(echo, "a;b && `id` $(id) \r\n");
  EXPECT_EQ(ask("DOS"), "ZYMLAN dos: no dos command found.\r\n");
  // The interpreter's complaint goes to its error output, as DOS's does;
  // the answer is there, empty.
  EXPECT_EQ(ask("DOS NOSUCHPROGRAM"), "");
}

TEST_F(ExternalE2eTest, TheDemosRequestsAllAnswerWithoutAnError) {
  // As scripts/demo.sh sets it up: the board's files on B:, downloads on D:.
  const std::string downloads = dir_ / "downloads";
  test::make_dir(downloads);
  test::write_file(dl_ + "/FILE.BIN", std::string(300000, 'b'));
  make_archive("zip", {"-q", "DEMO.ZIP", "FILE.BIN"});
  const std::string demo = std::string(SOURCE_DIR) + "/demo/requests/";
  const std::vector<std::string> requests = {"LAN01", "LAN02", "LAN03", "LAN04", "LAN05", "LAN06"};
  for (const std::string& r : requests) test::write_file(req_ + "/" + r + ".REQ", test::read_file(demo + r + ".REQ"));
  start({"DOS_DRIVE_B=" + dl_, "DOS_DRIVE_D=" + downloads});
  ASSERT_TRUE(test::eventually([&] {
    for (const std::string& r : requests)
      if (!test::exists(req_ + "/" + r + ".RSP") || test::exists(req_ + "/ZYMLAN" + r.substr(3) + ".BSY")) return false;
    return true;
  }));
  EXPECT_EQ(test::read_file(req_ + "/LAN02.RSP"), "ZYMLAN: Copy successful.");
  EXPECT_EQ(test::read_file(downloads + "/FILE.BIN"), std::string(300000, 'b'));
  EXPECT_NE(test::read_file(req_ + "/LAN03.RSP").find("FILE.BIN"), std::string::npos);
  EXPECT_NE(test::read_file(req_ + "/LAN04.RSP").find("FILE     BIN"), std::string::npos);
  for (const std::string& r : requests) {
    const std::string answer = test::read_file(req_ + "/" + r + ".RSP");
    for (const char* error : {"not found", "denied", "Unknown", "Bad command", "error"})
      EXPECT_EQ(answer.find(error), std::string::npos) << r << ": " << answer;
  }
  // The copy's shell command, TYPE NUL, runs without a word.
  const std::string shown = test::read_file(dir_ / "out") + test::read_file(dir_ / "err");
  EXPECT_NE(shown.find("  shell: TYPE NUL"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("not found"), std::string::npos) << shown;
}

}  // namespace
