/*
 * Splits DOS command tails with host_arguments, on a machine holding WORK/FILE.ZIP, and compares
 * the argument lists, in which DOS paths have become host paths.
 */
#include "dos/command_tail.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/launcher_machine.h"

namespace {

TEST(CommandTailTest, SplitsAsTheRunTimeDoesAndMapsDosPaths) {
  test::LauncherMachine m;
  m.file("WORK/FILE.ZIP");
  struct Case {
    const char* tail;
    std::vector<std::string> args;
  };
  // Quotes group but do not separate, so x"y z" is one argument, xy z.
  const Case cases[] = {
      {"  a\tb  ", {"a", "b"}},
      {"\"two words\" x\"y z\"", {"two words", "xy z"}},
      {"-l C:\\WORK\\file.zip", {"-l", m.host("WORK/FILE.ZIP")}},
      {"c:/work/FILE.ZIP", {m.host("WORK/FILE.ZIP")}},
      {"/c \\n", {"/c", "\\n"}},  // an option and a text, no paths
  };
  for (const Case& c : cases) EXPECT_EQ(dos::host_arguments(m.machine().drives(), c.tail), c.args) << c.tail;
}

}  // namespace
