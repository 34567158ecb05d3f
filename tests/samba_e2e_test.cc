// A board on the network through a real Samba server: Debian's smbd with
// the configuration of demo/smb.conf (the README's recipe), on a private
// port and directories, and smbclient speaking the oldest dialect Debian's
// client allows, as the board's DOS network client would. The board's
// request goes in through the share; the answer and the copied file come
// back through it, from a ZYMLAN serving the shared directories.

#include <regex>

#include <gtest/gtest.h>

#include "tests/support/host_conditions.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

using namespace std::chrono_literals;

const char* kPassword = "board-secret";

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  return std::regex_replace(text, std::regex(from), to);
}

// smbd as a process group of its own (its default): ended as a group, so
// that no connection's process is left behind.
class Smbd {
 public:
  Smbd(const std::string& smbd, const std::string& conf, const std::string& dir) {
    test::RunOptions o;
    o.argv = {smbd, "--foreground", "--debug-stdout", "--configfile=" + conf};
    child_.emplace(o, dir + "/smbd.out", dir + "/smbd.err");
  }
  ~Smbd() { stop(); }
  void stop() {
    if (!child_) return;
    const pid_t group = child_->pid();
    child_->send(test::kSigTerm);
    child_->wait(10s);
    child_.reset();  // kills it if it still ran
    // Its helpers and connections' processes end with it; whatever has not
    // ended yet is ended here.
    if (::kill(-group, 0) == 0 && !test::eventually([&] { return ::kill(-group, 0) != 0; }, 5s)) ::kill(-group, test::kSigKill);
  }

 private:
  std::optional<test::Child> child_;
};

TEST(SambaBoardTest, ARequestThroughTheShareIsAnsweredThroughIt) {
  const std::string smbd = test::host_program("smbd");
  const std::string smbclient = test::host_program("smbclient");
  const std::string smbpasswd = test::host_program("smbpasswd");
  if (smbd.empty() || smbclient.empty() || smbpasswd.empty())
    GTEST_SKIP() << "smbd, smbclient or smbpasswd is missing: scripts/setup.sh installs samba and smbclient";
  // smbd switches to the share's user for every connection, which only
  // root may do; as another user it ends at its first log-on.
  if (!test::running_as_root()) GTEST_SKIP() << "smbd serves shares only when started as root";
  const std::optional<test::UserNames> me = test::current_user();
  ASSERT_TRUE(me.has_value());
  const std::string user = me->user;

  test::ScratchDir dir;
  for (const char* sub : {"req", "stage", "stage/05", "dl", "samba", "samba/private", "samba/state", "samba/lock",
                          "samba/pid", "samba/cache", "samba/ncalrpc", "samba/log", "state"}) {
    test::make_dir(dir / sub);
  }
  const int port = test::free_loopback_port();
  ASSERT_GT(port, 0);

  // The recipe as the README gives it, with this test's directories and
  // users, and what keeps this server private: a port, the loopback, no
  // NetBIOS and its own state.
  const std::string recipe = test::read_file(std::string(SOURCE_DIR) + "/demo/smb.conf");
  std::string indented;
  for (size_t at = 0; at < recipe.size();) {
    size_t end = recipe.find('\n', at);
    const std::string line = recipe.substr(at, end - at);
    indented += line.empty() ? "\n" : "    " + line + "\n";
    at = end + 1;
  }
  EXPECT_NE(test::read_file(std::string(SOURCE_DIR) + "/README.md").find(indented), std::string::npos)
      << "the README's recipe differs from demo/smb.conf";
  std::string conf = replace_all(recipe, "/srv/bbs/", dir.path() + "/");
  conf = replace_all(conf, "valid users = bbs", "valid users = " + user);
  conf = replace_all(conf, "force user = zymlan", "force user = " + user);
  conf = replace_all(conf, "force group = zymlan", "force group = " + me->group);
  const std::string s = dir / "samba";
  const std::string private_part = "[global]\n   smb ports = " + std::to_string(port) +
                                   "\n   interfaces = 127.0.0.1\n   bind interfaces only = yes\n"
                                   "   disable netbios = yes\n   load printers = no\n   printcap name = /dev/null\n"
                                   "   disable spoolss = yes\n   usershare path =\n"
                                   "   passdb backend = tdbsam:" + s + "/private/passdb.tdb\n"
                                   "   private dir = " + s + "/private\n   state directory = " + s + "/state\n"
                                   "   lock directory = " + s + "/lock\n   pid directory = " + s + "/pid\n"
                                   "   cache directory = " + s + "/cache\n   ncalrpc dir = " + s + "/ncalrpc\n"
                                   "   log file = " + s + "/log/smbd.log\n";
  conf = replace_all(conf, "\\[global\\]\n", private_part);
  const std::string conf_path = s + "/smb.conf";
  test::write_file(conf_path, conf);

  // The board's account.
  test::RunOptions add;
  add.argv = {smbpasswd, "-c", conf_path, "-s", "-a", user};
  add.input = std::string(kPassword) + "\n" + kPassword + "\n";
  test::RunResult added = test::run(add);
  ASSERT_EQ(added.exit_code, 0) << added.out << added.err;

  Smbd server(smbd, conf_path, s);
  // The board's client: the oldest dialect and the old password hashes.
  auto client = [&](const std::string& share, const std::string& commands) {
    test::RunOptions o;
    o.argv = {smbclient, "//127.0.0.1/" + share, "-p", std::to_string(port), "-U", user + "%" + kPassword,
              "-m", "LANMAN1", "--option=client min protocol=LANMAN1", "--option=client lanman auth=yes",
              "--option=client ntlmv2 auth=no", "-c", commands};
    o.cwd = dir / "board";
    return test::run(o);
  };
  test::make_dir(dir / "board");
  ASSERT_TRUE(test::eventually([&] { return client("req", "ls").exit_code == 0; }, 20s))
      << client("req", "ls").out << test::read_file(s + "/smbd.out") << test::read_file(s + "/log/smbd.log");

  test::write_file(dir / "dl/FILE.ZIP", std::string(100'000, 'z'));
  test::RunOptions o;
  o.argv = {ZYMLAN_BIN, "R:\\", "/V", "/T1"};
  o.env = {"DOS_DRIVE_R=" + dir / "req", "DOS_DRIVE_S=" + dir / "stage", "DOS_DRIVE_D=" + dir / "dl"};
  o.cwd = dir / "state";
  test::Child service(o, dir / "out", dir / "err");
  ASSERT_TRUE(test::eventually([&] { return test::read_file(dir / "out").find("Waiting for files") != std::string::npos; }));

  // Written as a board writes it: the whole request under a temporary
  // name, then renamed into place.
  test::write_file(dir / "board/lan05.tmp", "COPY D:\\FILE.ZIP S:\\05\\FILE.ZIP\r\n\r\nthrough Samba\r\n");
  test::RunResult put = client("req", "put lan05.tmp LAN05.TMP; rename LAN05.TMP LAN05.REQ");
  ASSERT_EQ(put.exit_code, 0) << put.out << put.err;
  ASSERT_TRUE(test::eventually([&] { return test::exists(dir / "req/LAN05.ACK") || test::exists(dir / "req/LAN05.RSP"); }));

  ASSERT_TRUE(test::eventually([&] { return client("req", "get LAN05.RSP answer.txt").exit_code == 0; }, 20s))
      << test::read_file(dir / "out");
  EXPECT_EQ(test::read_file(dir / "board/answer.txt"), "ZYMLAN: Copy successful.");
  test::RunResult got = client("stage", "get 05\\FILE.ZIP copy.zip");
  ASSERT_EQ(got.exit_code, 0) << got.out << got.err;
  EXPECT_TRUE(test::read_file(dir / "board/copy.zip") == std::string(100'000, 'z'));
  // What came through the share belongs to the share's user.
  EXPECT_EQ(test::owner_of(dir / "req/LAN05.ACK"), test::effective_user_id());

  service.send(test::kSigTerm);
  std::optional<test::RunResult> r = service.wait(10s);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->exit_code, 0);
  server.stop();
}

}  // namespace
