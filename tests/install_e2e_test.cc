// The programs as a sysop gets them: installed by CMake into a prefix, and
// from the Debian package unpacked into a root. The installed zymlan must
// find its own COMMAND.COM, and the manual pages and units must be sound;
// the package must pass lintian, its units must be tightly sandboxed, and
// its maintainer scripts must make the user and clean up on purge.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/host_conditions.h"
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
  service.send(test::kSigTerm);
  std::optional<test::RunResult> r = service.wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(test::read_file(req + "/LAN01.RSP").substr(0, 26), " Transfer Statistics From ");
  EXPECT_EQ(test::read_file(req + "/LAN02.RSP").substr(0, 9), "installed");
  EXPECT_EQ(test::read_file(req + "/LAN03.RSP"), "filtered\r\n");
  EXPECT_EQ(test::read_file(dir / "ZYMLAN.DAT").size(), 370u);
}

// The pages are installed compressed, as Debian has them.
void manual_pages_render_cleanly(const std::string& man1) {
  const std::string groff = test::host_program("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is missing: scripts/setup.sh installs it";
  for (const std::string page : {"zymlan.1", "zymdir.1"}) {
    test::RunResult text = run({"/bin/gzip", "-dc", man1 + "/" + page + ".gz"});
    ASSERT_EQ(text.exit_code, 0) << page << text.err;
    test::RunOptions o;
    o.argv = {groff, "-t", "-ww", "-z", "-man"};
    o.input = text.out;
    test::RunResult r = test::run(o);
    EXPECT_EQ(r.exit_code, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
}

// The package, built by CPack into `dir`.
std::string build_package(const test::ScratchDir& dir) {
  test::RunResult packed = run({CPACK_COMMAND, "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B", dir.path()});
  EXPECT_EQ(packed.exit_code, 0) << packed.out << packed.err;
  return dir / "zymlan_1.00-1_amd64.deb";
}

// The package unpacked into `root`, beside the system's own units that its
// units name (multi-user.target and what it needs) and the system's kill
// that their reload runs, with /lib and /bin as on a merged-/usr system.
bool unpack_with_system_units(const std::string& dpkg_deb, const std::string& deb, const std::string& root) {
  if (run({dpkg_deb, "-x", deb, root}).exit_code != 0) return false;
  test::make_dir(root + "/etc");
  std::error_code linked;
  std::filesystem::create_symlink("usr/lib", root + "/lib", linked);
  if (!linked) std::filesystem::create_symlink("usr/bin", root + "/bin", linked);
  if (linked) return false;
  if (run({"/bin/cp", "-aL", "/bin/kill", root + "/usr/bin/kill"}).exit_code != 0) return false;
  return run({"/bin/cp", "-a", "/usr/lib/systemd/system/.", root + "/usr/lib/systemd/system/"}).exit_code == 0;
}

TEST(InstallTest, CmakeInstallIntoAPrefixGivesWorkingPrograms) {
  test::ScratchDir dir;
  const std::string prefix = dir / "usr-local";
  test::RunResult r = run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const char* file : {"bin/zymlan", "bin/zymdir", "lib/zymlan/zdrive/COMMAND.COM", "lib/zymlan/errorlevel-hook",
                           "lib/zymlan/zdrive/FIND.EXE", "lib/zymlan/zdrive/SORT.EXE", "lib/zymlan/zdrive/MORE.COM",
                           "share/man/man1/zymlan.1.gz", "share/man/man1/zymdir.1.gz",
                           "lib/systemd/system/zymlan.service", "lib/systemd/system/zymlan@.service",
                           "lib/sysusers.d/zymlan.conf", "share/doc/zymlan/Zymlan.Cfg",
                           "share/doc/zymlan/zymlan.default", "share/doc/zymlan/copyright",
                           "share/doc/zymlan/changelog.Debian.gz"}) {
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
  const std::string deb = build_package(dir);
  ASSERT_TRUE(test::exists(deb));

  test::RunResult fields = run({dpkg_deb, "--field", deb, "Depends", "Recommends", "Maintainer"});
  // What the programs link, as dpkg-shlibdeps finds it, and what the
  // postinst needs.
  EXPECT_NE(fields.out.find("libc6"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("systemd | systemd-standalone-sysusers"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Recommends: unzip, lhasa, arj"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Maintainer: ZYMLAN maintainers <maintainers@zymlan.org>"), std::string::npos) << fields.out;

  const std::string root = dir / "root";
  ASSERT_TRUE(unpack_with_system_units(dpkg_deb, deb, root));
  answers_requests(root + "/usr/bin/zymlan");
  manual_pages_render_cleanly(root + "/usr/share/man/man1");
  // The service dynamically, as Debian links its programs; Z:'s programs,
  // started for every command line, as static PIEs: no loader's work at
  // each start, and their addresses still random.
  const std::string file = test::host_program("file");
  if (!file.empty()) {
    test::RunResult service = run({file, "-b", root + "/usr/bin/zymlan"});
    EXPECT_NE(service.out.find("pie executable"), std::string::npos) << service.out;
    EXPECT_NE(service.out.find("dynamically linked"), std::string::npos) << service.out;
    // (A build with the sanitizers links them dynamically.)
    const std::string link = ZDRIVE_LINK;
    test::RunResult interpreter = run({file, "-b", root + "/usr/lib/zymlan/zdrive/COMMAND.COM"});
    EXPECT_EQ(interpreter.out.find("pie executable") != std::string::npos, link != "static") << interpreter.out;
    const char* kind = link == "static-pie" ? "static-pie linked" : link == "static" ? "statically linked" : "dynamically linked";
    EXPECT_NE(interpreter.out.find(kind), std::string::npos) << link << ": " << interpreter.out;
  }

  const std::string analyze = test::host_program("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is missing: scripts/setup.sh installs systemd";
  test::RunResult verified = run({analyze, "verify", "--root=" + root, "zymlan.service", "zymlan@board2.service"},
                                 {"MANPATH=" + root + "/usr/share/man"});
  EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
  EXPECT_EQ(verified.err, "");
}

// lintian, as Debian checks a package: no error and no warning.
TEST(InstallTest, DebianPackagePassesLintian) {
  const std::string lintian = test::host_program("lintian");
  if (lintian.empty()) GTEST_SKIP() << "lintian is missing: scripts/setup.sh installs it";
  test::ScratchDir dir;
  const std::string deb = build_package(dir);
  ASSERT_TRUE(test::exists(deb));
  test::RunResult r = run({lintian, "--fail-on", "error,warning", "--tag-display-limit", "0", deb});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(std::regex_search(r.out, std::regex("(^|\n)[EW]: "))) << r.out;
}

// Both units as installed, each at most 2.0 ("OK") on systemd's exposure
// scale, and running as the package's own user.
TEST(InstallTest, InstalledUnitsAreSandboxedToAnExposureOfAtMostTwo) {
  const std::string dpkg_deb = test::host_program("dpkg-deb");
  const std::string analyze = test::host_program("systemd-analyze");
  if (dpkg_deb.empty() || analyze.empty()) GTEST_SKIP() << "dpkg-deb or systemd-analyze is missing";
  test::ScratchDir dir;
  const std::string root = dir / "root";
  ASSERT_TRUE(unpack_with_system_units(dpkg_deb, build_package(dir), root));
  for (const std::string unit : {"zymlan.service", "zymlan@board2.service"}) {
    test::RunResult r = run({analyze, "security", "--offline=true", "--root=" + root, unit});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Overall exposure level for " + std::regex_replace(unit, std::regex("[.@]"), "\\$&") +
                                                       ": ([0-9]+\\.[0-9])")))
        << r.out;
    EXPECT_LE(std::stod(m[1].str()), 2.0) << unit << "\n" << r.out;
    EXPECT_EQ(r.out.find("✗ User=/DynamicUser="), std::string::npos) << r.out;
  }
}

// The maintainer scripts, run as dpkg runs them but on the unpacked root:
// the system user is made, the unit is not enabled before the sysop writes
// its settings, and a purge takes the state and every enable link away.
TEST(InstallTest, MaintainerScriptsMakeTheUserAndPurgeStateAndLinks) {
  const std::string dpkg_deb = test::host_program("dpkg-deb");
  if (dpkg_deb.empty() || test::host_program("deb-systemd-helper").empty() ||
      test::host_program("systemd-sysusers").empty()) {
    GTEST_SKIP() << "dpkg-deb, deb-systemd-helper or systemd-sysusers is missing";
  }
  test::ScratchDir dir;
  const std::string deb = build_package(dir);
  const std::string root = dir / "root";
  ASSERT_TRUE(unpack_with_system_units(dpkg_deb, deb, root));
  const std::string control = dir / "control";
  ASSERT_EQ(run({dpkg_deb, "-e", deb, control}).exit_code, 0);
  auto script = [&](const std::string& name, const std::string& argument) {
    test::RunResult r = run({"/bin/sh", control + "/" + name, argument},
                            {"DPKG_ROOT=" + root, "DPKG_MAINTSCRIPT_PACKAGE=zymlan", "DPKG_MAINTSCRIPT_NAME=" + name});
    EXPECT_EQ(r.exit_code, 0) << name << " " << argument << "\n" << r.out << r.err;
  };

  script("postinst", "configure");
  EXPECT_NE(test::read_file(root + "/etc/passwd").find("zymlan:x:"), std::string::npos);
  EXPECT_NE(test::read_file(root + "/etc/group").find("zymlan:x:"), std::string::npos);
  EXPECT_FALSE(test::exists(root + "/etc/systemd/system/multi-user.target.wants/zymlan.service"));

  // What the sysop and the services made meanwhile.
  const std::string wants = root + "/etc/systemd/system/multi-user.target.wants";
  test::make_dir(root + "/etc/systemd");
  test::make_dir(root + "/etc/systemd/system");
  test::make_dir(wants);
  std::filesystem::create_symlink("/lib/systemd/system/zymlan.service", wants + "/zymlan.service");
  std::filesystem::create_symlink("/lib/systemd/system/zymlan@.service", wants + "/zymlan@board2.service");
  test::make_dir(root + "/var/lib/zymlan");
  test::make_dir(root + "/var/lib/zymlan/board2");
  test::write_file(root + "/var/lib/zymlan/board2/ZYMLAN.DAT", "counts");
  test::make_dir(root + "/var/cache");
  test::make_dir(root + "/var/cache/zymlan");
  test::write_file(root + "/var/cache/zymlan/fe00-3c51d", "names");

  script("prerm", "remove");
  script("postrm", "remove");
  EXPECT_TRUE(test::exists(root + "/var/lib/zymlan/board2/ZYMLAN.DAT"));  // a removal keeps the state
  script("postrm", "purge");
  EXPECT_FALSE(test::exists(root + "/var/lib/zymlan"));
  EXPECT_FALSE(test::exists(root + "/var/cache/zymlan"));
  EXPECT_EQ(test::list_dir(wants), std::vector<std::string>{});
  EXPECT_NE(test::read_file(root + "/etc/passwd").find("zymlan:x:"), std::string::npos);  // the user stays
}

}  // namespace
