// The programs as a sysop gets them: installed by CMake into a prefix, and
// from the Debian package unpacked into a root. The installed zymlan must
// find its own COMMAND.COM, and the manual pages and units must be sound.
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

using namespace std::chrono_literals;

test::RunResult run(std::vector<std::string> argv, std::vector<std::string> env = {}) {
  test::RunOptions o;
  o.argv = std::move(argv);
  o.env = std::move(env);
  return test::run(o);
}

// An installed zymlan answers STATS, and DOS requests through the
// interpreter and the filters installed beside it.
void answers_requests(const std::string& zymlan) {
  test::ScratchDir dir;
  const std::string req = dir / "req";
  test::make_dir(req);
  test::RunOptions o;
  o.argv = {zymlan, "R:\\", "/V", "/T0"};
  o.env = {"DOS_DRIVE_R=" + req};
  o.cwd = dir.path();
  test::Child service(o, dir / "out", dir / "err");
  test::write_file(req + "/LAN01.REQ", "STATS\r\n\r\nfrom the installed program\r\n");
  test::write_file(req + "/LAN02.REQ", "DOS ECHO installed\r\n\r\nthrough its COMMAND.COM\r\n");
  test::write_file(req + "/LAN03.REQ", "DOS ECHO filtered| FIND \"filter\"\r\n\r\nthrough its FIND\r\n");
  ASSERT_TRUE(test::eventually([&] { return test::exists(req + "/LAN02.RSP") && test::exists(req + "/LAN03.RSP"); }))
      << test::read_file(dir / "out");
  service.send(SIGTERM);
  std::optional<test::RunResult> r = service.wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(test::read_file(req + "/LAN01.RSP").substr(0, 26), " Transfer Statistics From ");
  EXPECT_EQ(test::read_file(req + "/LAN02.RSP").substr(0, 9), "installed");
  EXPECT_EQ(test::read_file(req + "/LAN03.RSP"), "filtered\r\n");
  EXPECT_EQ(test::read_file(dir / "ZYMLAN.DAT").size(), 370u);
}

void manual_pages_render_cleanly(const std::string& man1) {
  const std::string groff = test::host_program("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is missing: scripts/setup.sh installs it";
  for (const char* page : {"zymlan.1", "zymdir.1"}) {
    test::RunResult r = run({groff, "-t", "-ww", "-z", "-man", man1 + "/" + page});
    EXPECT_EQ(r.exit_code, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
}

TEST(InstallTest, CmakeInstallIntoAPrefixGivesWorkingPrograms) {
  test::ScratchDir dir;
  const std::string prefix = dir / "usr-local";
  test::RunResult r = run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const char* file : {"bin/zymlan", "bin/zymdir", "lib/zymlan/zdrive/COMMAND.COM",
                           "lib/zymlan/zdrive/FIND.EXE", "lib/zymlan/zdrive/SORT.EXE", "lib/zymlan/zdrive/MORE.COM",
                           "share/man/man1/zymlan.1",
                           "share/man/man1/zymdir.1", "lib/systemd/system/zymlan.service",
                           "lib/systemd/system/zymlan@.service", "share/doc/zymlan/Zymlan.Cfg",
                           "share/doc/zymlan/zymlan.default"}) {
    EXPECT_TRUE(test::exists(prefix + "/" + file)) << file;
  }
  answers_requests(prefix + "/bin/zymlan");
  test::RunResult zymdir = run({prefix + "/bin/zymdir", "C:" + dir.path() + "/STAGE", "2"});
  EXPECT_EQ(zymdir.exit_code, 0) << zymdir.out;
  EXPECT_TRUE(test::exists(dir / "STAGE/2"));
  manual_pages_render_cleanly(prefix + "/share/man/man1");
}

TEST(InstallTest, DebianPackageUnpacksToWorkingProgramsAndSoundUnits) {
  const std::string dpkg_deb = test::host_program("dpkg-deb");
  if (dpkg_deb.empty()) GTEST_SKIP() << "dpkg-deb is missing (not a Debian system)";
  test::ScratchDir dir;
  test::RunResult packed = run({CPACK_COMMAND, "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B", dir.path()});
  ASSERT_EQ(packed.exit_code, 0) << packed.out << packed.err;
  const std::string deb = dir / "zymlan_1.00-1_amd64.deb";
  ASSERT_TRUE(test::exists(deb)) << packed.out;

  test::RunResult fields = run({dpkg_deb, "--field", deb, "Depends", "Recommends"});
  EXPECT_NE(fields.out.find("libtinfo6"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Recommends: unzip, lhasa, arj"), std::string::npos) << fields.out;

  const std::string root = dir / "root";
  ASSERT_EQ(run({dpkg_deb, "-x", deb, root}).exit_code, 0);
  answers_requests(root + "/usr/bin/zymlan");
  manual_pages_render_cleanly(root + "/usr/share/man/man1");

  const std::string analyze = test::host_program("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is missing: scripts/setup.sh installs systemd";
  // The units are checked in the unpacked root, beside the system's own
  // units that they name (multi-user.target and what it needs).
  ASSERT_EQ(run({"/bin/cp", "-a", "/usr/lib/systemd/system/.", root + "/usr/lib/systemd/system/"}).exit_code, 0);
  test::make_dir(root + "/etc");
  test::RunResult verified = run({analyze, "verify", "--root=" + root, "zymlan.service", "zymlan@board2.service"},
                                 {"MANPATH=" + root + "/usr/share/man"});
  EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
  EXPECT_EQ(verified.err, "");
}

}  // namespace
