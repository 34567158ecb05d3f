// Batch files in the built-in interpreter.
#include <gtest/gtest.h>

#include "tests/support/shell_machine.h"

namespace {

class ShellBatchTest : public ::testing::Test {
 protected:
  // A batch file in C:\WORK, its lines given with LF; written with CR LF.
  void batch(std::string_view name, std::string_view lines) {
    std::string text;
    for (char c : lines) {
      if (c == '\n') text += '\r';
      text += c;
    }
    m_.file("WORK/" + std::string(name), text);
  }

  test::ShellMachine m_;
};

TEST_F(ShellBatchTest, ParametersAndVariables) {
  m_.restart({"ZYM_DIR=D:\\DL"});
  batch("ARGS.BAT",
        "@echo off\n"
        "echo %0 [%1] [%2] [%9] 100%%\n"
        "echo %ZYM_DIR% [%NOSUCH%] %zym_dir%\n"
        "shift\n"
        "echo %0 %1\n"
        "set ZYM_DIR=\n"
        "echo [%ZYM_DIR%]\n");
  EXPECT_EQ(m_.run("args one,two;\"three four\"=x").out,
            "args [one] [two] [] 100%\r\n"
            "D:\\DL [] D:\\DL\r\n"
            "one two\r\n"
            "[]\r\n");
}

TEST_F(ShellBatchTest, EchoShowsEachLineUnlessOffOrAt) {
  batch("SHOW.BAT",
        "echo one\n"
        "@echo two\n"
        "rem quiet\n"
        ":label\n"
        "echo off\n"
        "echo three\n"
        "echo on\n");
  EXPECT_EQ(m_.run("SHOW").out,
            "\r\nC:\\WORK>echo one\r\none\r\n"
            "two\r\n"
            "\r\nC:\\WORK>rem quiet\r\n"
            "\r\nC:\\WORK>echo off\r\n"
            "three\r\n");
}

// The echo state a batch file sets ends with it: a CALLed one's gives the
// caller's back, and the outermost one's the prompt's.
TEST_F(ShellBatchTest, EchoStateEndsWithTheBatchFileThatSetIt) {
  batch("OUTER.BAT",
        "@echo off\n"
        "call inner\n"
        "echo after\n");
  batch("INNER.BAT", "@echo on\n");
  batch("LOUD.BAT", "@echo off\n");
  EXPECT_EQ(m_.run("OUTER").out, "after\r\n");
  batch("TWICE.BAT",
        "@call loud\n"
        "echo shown\n");
  EXPECT_EQ(m_.run("TWICE").out, "\r\nC:\\WORK>echo shown\r\nshown\r\n");
}

TEST_F(ShellBatchTest, GotoIfAndCall) {
  m_.file("WORK/THERE.TXT");
  batch("MAIN.BAT",
        "@echo off\n"
        "if \"%1\"==\"\" goto usage\n"
        "goto %1\n"
        ":usage\n"
        "echo usage\n"
        "goto end\n"
        ":exist\n"
        "if exist THERE.TXT echo there\n"
        "if not exist GONE.TXT echo not there\n"
        "if exist C:\\WORK\\NUL echo directory\n"
        "if exist *.TXT echo pattern\n"
        "goto end\n"
        ":CALLS\n"
        "call sub a\n"
        "echo back %1\n"
        "sub b\n"
        "echo never\n"
        ":end\n"
        "echo end\n");
  batch("SUB.BAT", "echo sub %1\n");
  EXPECT_EQ(m_.run("main").out, "usage\r\nend\r\n");
  EXPECT_EQ(m_.run("main exist").out, "there\r\nnot there\r\ndirectory\r\npattern\r\nend\r\n");
  // CALL comes back; a batch file started without it takes the caller's place.
  EXPECT_EQ(m_.run("main calls").out, "sub a\r\nback calls\r\nsub b\r\n");
  EXPECT_EQ(m_.run("if a==a echo same").out, "same\r\n");
  EXPECT_EQ(m_.run("if A==a echo same").out, "");
  EXPECT_EQ(m_.run("if not a == b echo differ").out, "differ\r\n");
  EXPECT_EQ(m_.run("if exist").out, "Syntax error\r\n");
  EXPECT_EQ(m_.run("if errorlevel x echo y").out, "Syntax error\r\n");
}

TEST_F(ShellBatchTest, GotoAMissingLabelEndsTheBatchFile) {
  batch("JUMP.BAT", "@echo before\n@goto nowhere\n@echo after\n");
  batch("OUTER.BAT", "@call jump\n@echo outer\n");
  for (const char* line : {"jump", "outer"}) {
    test::ShellOutput r = m_.run(line);
    EXPECT_EQ(r.out, "before\r\n") << line;
    EXPECT_EQ(r.err, "Label not found\r\n") << line;
  }
}

TEST_F(ShellBatchTest, CallNestsSixteenDeepAndAStartWithoutCallReplaces) {
  batch("CALLS.BAT", "@echo in\n@call calls\n@echo after\n");
  // Forty starts of itself without CALL: each replaces the last, so no
  // limit is reached and nothing runs after the start.
  batch("CHAINS.BAT",
        "@if \"%1\"==\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" goto end\n"
        "@chains %1x\n"
        "@echo never\n"
        ":end\n"
        "@echo %1\n");
  batch("SPAWNS.BAT", "@echo in\n@Z:\\COMMAND.COM /c spawns\n");
  test::ShellOutput r = m_.run("calls");
  EXPECT_EQ(r.err, "Batch file nesting too deep\r\n");
  std::string ins;
  for (int i = 0; i < 16; ++i) ins += "in\r\n";
  EXPECT_EQ(r.out, ins);
  EXPECT_EQ(r.errorlevel, 0);

  r = m_.run("chains");
  EXPECT_EQ(r.out, std::string(40, 'x') + "\r\n");
  EXPECT_EQ(r.err, "");

  r = m_.run("spawns");
  EXPECT_EQ(r.err, "Command interpreters nested too deep\r\n");
  EXPECT_EQ(r.out.substr(0, 8), "in\r\nin\r\n");
}

TEST_F(ShellBatchTest, EchoKeepsBlanksAfterItsSeparator) {
  batch("BLANKS.BAT", "@echo    three before\n@echo two after  \n@set V=kept  \n@echo [%V%]\n");
  EXPECT_EQ(m_.run("blanks").out, "   three before\r\ntwo after  \r\n[kept  ]\r\n");
  EXPECT_EQ(m_.run("echo    x").out, "   x\r\n");
  EXPECT_EQ(m_.run("echo  off  ").out, "");
}

TEST_F(ShellBatchTest, BatchOutputRedirectedAsAWhole) {
  m_.program("BIN/lf", "printf 'unix\\n'");
  batch("ALL.BAT", "@echo off\necho one\nlf\nZ:\\COMMAND.COM /c lf\n");
  m_.run("all >OUT.TXT");
  EXPECT_EQ(m_.read("WORK/OUT.TXT"), "one\r\nunix\r\nunix\r\n");
}

}  // namespace
