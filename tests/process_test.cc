// Running host programs from the DOS machine: the DOS environment table,
// EXEC with its return codes and program names.
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "dos/process.h"
#include "tests/support/host_conditions.h"
#include "tests/support/launcher_machine.h"
#include "tests/support/run.h"

namespace {

using dos::ReturnCode;

TEST(DosEnvironmentTest, HostListsInDosFormAndComspecByDefault) {
  test::LauncherMachine m;
  test::make_dir(m.host("BIN"));
  test::make_dir(m.host("TEMP"));
  m.restart({"PATH=" + m.host("BIN") + "::" + m.host("BIN"), "TMP=" + m.host("TEMP"), "HOME=/x"});
  std::vector<std::string> env = dos::dos_environment(m.machine());
  EXPECT_EQ(dos::find_variable(env, "PATH"), "C:\\BIN;C:\\BIN;Z:\\");
  EXPECT_EQ(dos::find_variable(env, "TMP"), "C:\\TEMP");
  EXPECT_EQ(dos::find_variable(env, "COMSPEC"), "Z:\\COMMAND.COM");
  EXPECT_EQ(dos::find_variable(env, "HOME"), "/x");
  // Back to host form for a host child; entries that lead nowhere go.
  env.push_back("TEMP=Q:\\NOWHERE");
  std::vector<std::string> host = dos::host_environment(m.machine(), env);
  EXPECT_EQ(dos::find_variable(host, "PATH"), m.host("BIN") + ":" + m.host("BIN") + ":" + m.host("ZDRIVE"));
  EXPECT_EQ(dos::find_variable(host, "TMP"), m.host("TEMP"));
  EXPECT_EQ(dos::find_variable(host, "TEMP"), std::nullopt);
  // A PATH as the host gave it goes back as the directories it was made
  // of, with no look at them: one gone since stays, as in a shell's PATH.
  std::filesystem::remove_all(m.host("BIN"));
  EXPECT_EQ(dos::find_variable(dos::host_environment(m.machine(), env), "PATH"),
            m.host("BIN") + ":" + m.host("BIN") + ":" + m.host("ZDRIVE"));

  m.restart({"COMSPEC=C:\\TOOLS\\SHELL.EXE /E:512"});
  dos::Comspec interpreter = dos::comspec(m.machine());
  EXPECT_EQ(interpreter.path, "C:\\TOOLS\\SHELL.EXE");
  EXPECT_EQ(interpreter.options, "/E:512");
}

TEST(DosEnvironmentTest, HostProgramsStayOnThePathWhenCIsTheBoards) {
  test::LauncherMachine m;
  m.restart({"PATH=/usr/bin:" + m.host("BIN")});
  EXPECT_EQ(dos::getenv(m.machine(), "PATH"), "Y:\\USR\\BIN;C:\\BIN;Z:\\");
  EXPECT_TRUE(dos::unreachable_path_directories(m.machine()).empty());
  // The board's own Y: leaves the host root on no drive.
  m.restart({"PATH=/usr/bin:" + m.host("BIN") + ":/opt/x", "DOS_DRIVE_Y=" + m.host("BIN")});
  EXPECT_EQ(dos::getenv(m.machine(), "PATH"), "Y:\\;Z:\\");
  EXPECT_EQ(dos::unreachable_path_directories(m.machine()), (std::vector<std::string>{"/usr/bin", "/opt/x"}));
}

// Gone, or a zombie that nobody has reaped yet: it runs no more.
bool ended(int pid) {
  if (!test::send_signal(pid, 0)) return true;
  const std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
}

TEST(ExecTest, AStopEndsTheChildsWholeProcessGroup) {
  test::LauncherMachine m;
  m.restart({}, [](dos::MachineOptions& o) { o.keyboard.catch_signals = true; });
  // Deaf to SIGTERM, with a grandchild (deaf too) that would outlive it.
  m.program("WORK/stubborn", "trap '' TERM; /bin/sleep 300 & echo $! > grandchild; : > ready; wait; /bin/sleep 300");
  std::thread stopper([&] {
    if (test::eventually([&] { return test::exists(m.host("WORK/ready")); }))
      test::send_signal(test::process_id(), test::kSigTerm);
  });
  dos::Result<ReturnCode> rc = dos::exec(m.machine(), "C:\\WORK\\stubborn", "");
  stopper.join();
  ASSERT_TRUE(rc.ok());
  EXPECT_EQ(rc->termination, ReturnCode::Termination::critical_error) << int(rc->exit_code);  // SIGKILL after the grace
  EXPECT_TRUE(m.machine().keyboard().break_pending());  // the service shuts down next
  const int grandchild = std::atoi(test::read_file(m.host("WORK/grandchild")).c_str());
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(test::eventually([&] { return ended(grandchild); }));
}

TEST(ExecTest, ReturnCodesOfNormalEndsAndSignals) {
  test::LauncherMachine m;
  m.program("WORK/three", "exit 3");
  m.program("WORK/intr", "kill -INT $$; sleep 5");
  m.program("WORK/killed", "kill -KILL $$; sleep 5");
  struct Case {
    const char* program;
    ReturnCode::Termination termination;
    int exit_code;
  };
  const Case cases[] = {
      {"THREE.EXE", ReturnCode::Termination::normal, 3},  // PROG.EXE stands for prog
      {"C:\\WORK\\three", ReturnCode::Termination::normal, 3},
      {"intr.com", ReturnCode::Termination::ctrl_c, 0},
      {"KILLED", ReturnCode::Termination::critical_error, 0},
  };
  for (const Case& c : cases) {
    dos::Result<ReturnCode> rc = dos::exec(m.machine(), c.program, "");
    ASSERT_TRUE(rc.ok()) << c.program;
    EXPECT_EQ(rc->termination, c.termination) << c.program;
    EXPECT_EQ(rc->exit_code, c.exit_code) << c.program;
  }
}

TEST(ExecTest, ProgramsThatCannotRun) {
  test::LauncherMachine m;
  m.file("WORK/plain.exe", "not a program");
  // A DOS command word never stands for the host program of its name.
  m.program("WORK/find", "touch ran");
  m.program("WORK/echo", "touch ran");
  test::make_dir(m.host("WORK/adir.exe"));
  struct Case {
    const char* program;
    dos::Error error;
  };
  const Case cases[] = {
      {"NOSUCH.EXE", dos::Error::file_not_found},
      {"NOSUCH", dos::Error::file_not_found},
      {"C:\\NODIR\\X.EXE", dos::Error::path_not_found},
      {"PLAIN.EXE", dos::Error::access_denied},
      {"ADIR.EXE", dos::Error::access_denied},
      {"Q:\\X.EXE", dos::Error::invalid_drive},
      {"FIND.EXE", dos::Error::file_not_found},
      {"C:\\WORK\\Echo.Com", dos::Error::file_not_found},
  };
  for (const Case& c : cases) {
    dos::Result<ReturnCode> rc = dos::exec(m.machine(), c.program, "");
    ASSERT_FALSE(rc.ok()) << c.program;
    EXPECT_EQ(rc.error(), c.error) << c.program;
  }
  EXPECT_FALSE(test::exists(m.host("WORK/ran")));
}

TEST(ExecTest, ChildRunsInTheDosCurrentDirectoryWithEndOfFileOnInput) {
  test::LauncherMachine m;
  test::make_dir(m.host("WORK/SUB"));
  m.program("WORK/probe", "pwd > \"$1\"; cat >> \"$1\"; echo \"[$2]\" >> \"$1\"");
  ASSERT_EQ(m.machine().drives().change_directory("C:\\WORK\\SUB"), dos::Error::none);
  // The first argument is a DOS path made host path; the metacharacters of
  // the second reach the program as they are.
  dos::Result<ReturnCode> rc = dos::exec(m.machine(), "C:\\WORK\\PROBE", "C:\\WORK\\OUT.TXT $(id);`id`&&*");
  ASSERT_TRUE(rc.ok());
  EXPECT_EQ(rc->exit_code, 0);
  EXPECT_EQ(test::read_file(m.host("WORK/OUT.TXT")), m.host("WORK/SUB") + "\n[$(id);`id`&&*]\n");
}

}  // namespace
