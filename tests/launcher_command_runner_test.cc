/*
 * Checks how a command line is split into a program word and its arguments, and how
 * Launcher::run_command() then runs it. The fixture makes a host script the command interpreter,
 * and the script leaves ran.txt behind as proof that it ran. The begin and end hooks look for that
 * file and log what they see, so the event list shows the order of hooks and child.
 */
#include "launcher/command_runner.h"

#include <gtest/gtest.h>

#include "launcher/launcher.h"
#include "tests/support/launcher_machine.h"

namespace {

using zymlan::launcher::split_command;

TEST(SplitCommand, ProgramWordUpToTheFirstBlankThenExactlyOneBlankSkipped) {
  struct Case {
    std::string line, program, arguments;
  };
  // Only a space splits, so a tab stays in the program word. A leading space gives an empty
  // program word, and a second space stays at the head of the arguments.
  const Case cases[] = {
      {"pkzip -v C:\\DL\\FILE.ZIP", "pkzip", "-v C:\\DL\\FILE.ZIP"},
      {"pkzip  -v", "pkzip", " -v"},
      {" dir", "", "dir"},
      {"a\tb c", "a\tb", "c"},
      {"word", "word", ""},
      {"word ", "word", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    zymlan::launcher::CommandWords words = split_command(c.line);
    EXPECT_EQ(words.program, c.program) << c.line;
    EXPECT_EQ(words.arguments, c.arguments) << c.line;
  }
}

// The command interpreter is a host script that notes that it ran, with
// its arguments one a line, in the directory it was started in.
class RunCommandTest : public ::testing::Test {
 protected:
  RunCommandTest() {
    m_.program("BIN/fakesh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >ran.txt");
    // The script has no extension on the host, yet it answers for the name FAKESH.EXE.
    m_.restart({"COMSPEC=C:\\BIN\\FAKESH.EXE"});
  }

  zymlan::launcher::Launcher make_launcher() {
    zymlan::launcher::ChildHooks hooks;
    // The labels depend on ran.txt, which nothing here removes, so they tell the order only for
    // the first child of a test.
    hooks.begin = [this] { events_.push_back(ran() ? "begin after child" : "begin"); };
    hooks.end = [this] { events_.push_back(ran() ? "end" : "end before child"); };
    return zymlan::launcher::Launcher(m_.machine(), std::move(hooks));
  }
  bool ran() const { return test::exists(m_.host("WORK/ran.txt")); }

  test::LauncherMachine m_;
  std::vector<std::string> events_;
};

TEST_F(RunCommandTest, HooksAroundTheChild) {
  zymlan::launcher::Launcher l = make_launcher();
  EXPECT_EQ(l.run_command("prog arg"), 0);
  EXPECT_EQ(events_, (std::vector<std::string>{"begin", "end"}));
  EXPECT_NE(test::read_file(m_.host("WORK/ran.txt")).find("/c"), std::string::npos);
}

TEST_F(RunCommandTest, ProgramWordOver127CharactersIsRefused) {
  zymlan::launcher::Launcher l = make_launcher();
  // 128 characters are one too many. The refusal comes before the begin hook, so no event is
  // logged.
  EXPECT_EQ(l.run_command(std::string(128, 'p') + " arg"), zymlan::launcher::kProgramWordTooLong);
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(ran());
  // The service goes on: the next command runs.
  EXPECT_EQ(l.run_command(std::string(127, 'p') + " arg"), 0);
  EXPECT_EQ(events_, (std::vector<std::string>{"begin", "end"}));
  EXPECT_TRUE(ran());
}

TEST_F(RunCommandTest, SwappedLauncherGetsTheSplitWords) {
  zymlan::launcher::Launcher l = make_launcher();
  // With a swap setting the command goes to the function set below instead of the interpreter, and
  // the setting arrives there as the method, 7.
  l.state().swap_setting = 0x0007;
  std::vector<std::string> calls;
  l.set_swapped_launcher([&](std::string_view program, std::string_view arguments, uint16_t method,
                             const std::vector<std::string>& environment) -> uint16_t {
    calls.push_back(std::string(program) + "|" + std::string(arguments) + "|" + std::to_string(method));
    bool has_comspec = false;
    for (const std::string& e : environment) has_comspec |= e.rfind("COMSPEC=", 0) == 0;
    EXPECT_TRUE(has_comspec);
    events_.push_back("child");
    return 0x0200;
  });
  // The function's result, 0x0200, comes back unchanged.
  EXPECT_EQ(l.run_command("pkzip  -v x"), 0x0200);
  EXPECT_EQ(calls, (std::vector<std::string>{"pkzip| -v x|7"}));
  // The last label reads "end before child" because the function starts no process and so ran.txt
  // never appears. The hook did run after it.
  EXPECT_EQ(events_, (std::vector<std::string>{"begin", "child", "end before child"}));
  EXPECT_FALSE(ran());
}

}  // namespace
