// FOR in the built-in interpreter, at the prompt and in batch files.
#include <gtest/gtest.h>

#include "tests/support/shell_machine.h"

namespace {

TEST(ShellForTest, RunsTheCommandForEachItemOfTheSet) {
  test::ShellMachine m;
  m.file("WORK/A.TXT");
  m.file("WORK/B.TXT");
  m.file("DDRIVE/DL/Z.TXT");
  struct Case {
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"for %v in (one two,three) do echo [%v]", "[one]\r\n[two]\r\n[three]\r\n"},
      // Wildcards stand for the names they match, with the directory as typed.
      {"FOR %f IN (*.txt D:\\DL\\*.* none*.x) DO echo %f", "A.TXT\r\nB.TXT\r\nD:\\DL\\Z.TXT\r\n"},
      {"for %v in () do echo never", ""},
      {"for %a in (x) do echo %a%a %A", "xx %A\r\n"},
      {"for %v in (x) do for %w in (y) do echo", "FOR cannot be nested\r\n"},
      {"for %v (x) do echo", "Syntax error\r\n"},
      {"for %v in (x) echo", "Syntax error\r\n"},
      {"for %v in (x) do", "Syntax error\r\n"},
      {"for v in (x) do echo", "Syntax error\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(m.run(c.line).out, c.out) << c.line;

  m.file("WORK/LOOP.BAT", "@echo off\r\nfor %%f in (*.TXT) do type %%f\r\nfor %%v in (%1 %2) do echo %%v\r\n");
  m.file("WORK/A.TXT", "a;");
  m.file("WORK/B.TXT", "b;");
  EXPECT_EQ(m.run("loop first second").out, "a;b;first\r\nsecond\r\n");
  // A redirection in the command is made afresh for each item, as in DOS;
  // >> gathers them.
  m.run("FOR %F IN (A B) DO ECHO %F> ONE.OUT");
  EXPECT_EQ(m.read("WORK/ONE.OUT"), "B\r\n");
  m.file("WORK/ALL.OUT", "");
  m.run("for %v in (1 2) do echo %v >>ALL.OUT");
  EXPECT_EQ(m.read("WORK/ALL.OUT"), "1 \r\n2 \r\n");
  m.file("WORK/LOOP2.BAT", "@echo off\r\nfor %%f in (x y) do echo %%f>LAST.OUT\r\n");
  m.run("loop2");
  EXPECT_EQ(m.read("WORK/LAST.OUT"), "y\r\n");
}

}  // namespace
