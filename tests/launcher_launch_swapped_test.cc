// launch_swapped: the command through the interpreter with "/c", the swap
// file's name and what is refused before any memory is given up.
#include "launcher/launch_swapped.h"

#include <gtest/gtest.h>

#include "dos/process.h"
#include "launcher/launcher.h"
#include "tests/support/launcher_machine.h"
#include "tests/support/scratch.h"

namespace {

TEST(SwapFileNameTest, StepsFromTheEndAndStopsAtTheDollars) {
  struct Case {
    std::string from;
    std::string to;  // empty: no next name
  };
  const Case cases[] = {
      {"C:\\T\\$$AAAAAA.AAA", "C:\\T\\$$AAAAAA.AAB"},
      {"C:\\T\\$$AAAAAA.AAZ", "C:\\T\\$$AAAAAA.ABZ"},
      {"C:\\T\\$$AAAAAA.AZZ", "C:\\T\\$$AAAAAA.BZZ"},
      {"C:\\T\\$$AAAAAA.ZZZ", "C:\\T\\$$AAAAAB.ZZZ"},
      {"C:\\T\\$$AZZZZZ.ZZZ", "C:\\T\\$$BZZZZZ.ZZZ"},
      {"C:\\T\\$$ZZZZZZ.ZZZ", ""},
  };
  for (const Case& c : cases) {
    std::string name = c.from;
    EXPECT_EQ(zymlan::launcher::next_swap_file_name(name), !c.to.empty()) << c.from;
    if (!c.to.empty()) {
      EXPECT_EQ(name, c.to);
    }
  }
  // All names, from the first to the last, are a bounded walk.
  std::string name = "$$AAAAAA.AAA";
  int steps = 0;
  while (zymlan::launcher::next_swap_file_name(name)) ++steps;
  EXPECT_EQ(name, "$$ZZZZZZ.ZZZ");
  EXPECT_EQ(steps, 9 * 25);
}

// The interpreter is a host script that writes its arguments and the
// names in TMP; PROG.EXE is the program that is looked for.
class LaunchSwappedTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> env, dos::DosVersion version = {}) {
    m_.program("BIN/fakesh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >../ran.txt; /bin/ls \"$TMP\" >../tmp.txt; exit 4");
    m_.file("BIN/PROG.EXE");
    test::make_dir(m_.host("TMP"));
    env.push_back("COMSPEC=C:\\BIN\\FAKESH.EXE");
    env.push_back("TMP=" + m_.host("TMP"));
    env.push_back("PATH=" + m_.host("BIN"));
    m_.restart(env, [&](dos::MachineOptions& o) { o.dos_version = version; });
    code_ = zymlan::launcher::install_resident_code(m_.machine());
  }
  uint16_t launch(std::string_view program, std::string_view arguments, uint16_t method) {
    return launch(program, arguments, method, dos::dos_environment(m_.machine()));
  }
  uint16_t launch(std::string_view program, std::string_view arguments, uint16_t method,
                  const std::vector<std::string>& environment) {
    std::remove(m_.host("ran.txt").c_str());
    return zymlan::launcher::launch_swapped(m_.machine(), m_.state(), code_, program, arguments, method, environment);
  }
  std::string ran() { return test::exists(m_.host("ran.txt")) ? test::read_file(m_.host("ran.txt")) : "(nothing)"; }

  test::LauncherMachine m_;
  zymlan::launcher::ResidentCode code_;
};

TEST_F(LaunchSwappedTest, TheInterpreterRunsTheFoundProgramWithSlashC) {
  start({});
  struct Case {
    std::string program, arguments;
    uint16_t method;
    uint16_t result;
    std::string ran;
  };
  const std::string long_arguments(126 - std::string("/c C:\\BIN\\PROG.EXE ").size() + 1, 'x');
  const Case cases[] = {
      {"prog", "-v C:\\WORK", 0x0002, 0x0004, "/c\n" + m_.host("BIN/PROG.EXE") + "\n-v\n" + m_.host("WORK") + "\n"},
      {"", "x y", 0x0001, 0x0004, "/c\nx\ny\n"},
      {"prog", "", 0x0004, 0x0004, "/c\n" + m_.host("BIN/PROG.EXE") + "\n"},
      // An internal command is no file: nothing runs.
      {"echo", "hi", 0x0007, 0x0200, "(nothing)"},
      {"pr*g", "", 0x0007, 0x0203, "(nothing)"},
      // A tail DOS would cut is refused whole.
      {"prog", long_arguments, 0x0007, 0x020A, "(nothing)"},
      {"prog", long_arguments.substr(1), 0x0002, 0x0004, "/c\n" + m_.host("BIN/PROG.EXE") + "\n" + long_arguments.substr(1) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.arguments.substr(0, 20));
    EXPECT_EQ(launch(c.program, c.arguments, c.method), c.result);
    EXPECT_EQ(ran(), c.ran);
    // A launch that ran nothing has a reason for the sysop; a child's own
    // result word has none, whatever its value.
    EXPECT_EQ(zymlan::launcher::launch_failure_text(c.result, m_.state().swap_reached) != nullptr, c.ran == "(nothing)");
  }
  // The heap buffers of every launch were given back.
  const uint16_t free_after = m_.machine().arena().blocks.largest_free_paragraphs();
  launch("prog", "", 0x0002);
  EXPECT_EQ(m_.machine().arena().blocks.largest_free_paragraphs(), free_after);
}

TEST_F(LaunchSwappedTest, NoStoreAndNoInterpreter) {
  start({"DOS_EMS=off", "DOS_XMS=off"});
  EXPECT_EQ(launch("prog", "", 0x0003), 0x0101);
  // Without TMP, TEMP, a usable current directory or root the file is
  // dropped; here the current directory serves.
  EXPECT_EQ(launch("prog", "", 0x0007), 0x0004);
  m_.state().interpreter_path.clear();
  m_.restart({"COMSPEC=C:\\NONE\\X.COM", "PATH="}, {});
  code_ = zymlan::launcher::install_resident_code(m_.machine());
  EXPECT_EQ(launch("", "x", 0x0002), 0x0207);
}

TEST_F(LaunchSwappedTest, BeforeDosThreeTheSwapFileIsNamedByStepping) {
  start({}, dos::DosVersion{2, 11});
  test::write_file(m_.host("TMP/$$AAAAAA.AAA"), "taken");
  EXPECT_EQ(launch("prog", "", 0x0004), 0x0004);
  EXPECT_EQ(test::read_file(m_.host("tmp.txt")), "$$AAAAAA.AAA\n$$AAAAAA.AAB\n");
  EXPECT_EQ(test::list_dir(m_.host("TMP")), std::vector<std::string>{"$$AAAAAA.AAA"});
  // With an empty environment the child inherits ZYMLAN's own.
  EXPECT_EQ(launch("prog", "", 0x0004, {}), 0x0004);
}

}  // namespace
