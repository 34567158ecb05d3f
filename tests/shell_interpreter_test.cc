// Redirection in the built-in interpreter: '>', '>>', '<', devices, and
// what a redirection that cannot be made does (a message, nothing run,
// nothing lost).
#include <gtest/gtest.h>

#include "tests/support/shell_machine.h"

namespace {

class ShellRedirectionTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

TEST_F(ShellRedirectionTest, OutputInputAndAppend) {
  EXPECT_EQ(m_.run("echo one>OUT.TXT").out, "");
  EXPECT_EQ(m_.run("echo two >> OUT.TXT").out, "");
  EXPECT_EQ(m_.read("WORK/OUT.TXT"), "one\r\ntwo \r\n");
  // ">>" continues a DOS text file in front of its end-of-file mark.
  m_.file("WORK/EOF.TXT", "old\r\n\x1a");
  m_.run("echo new>>EOF.TXT");
  EXPECT_EQ(m_.read("WORK/EOF.TXT"), "old\r\nnew\r\n");
  // The last redirection of a kind wins; quoted '>' is text.
  m_.run("echo \"a>b\" >X.TXT >Y.TXT");
  EXPECT_EQ(m_.read("WORK/Y.TXT"), "\"a>b\"  \r\n");
  EXPECT_FALSE(test::exists(m_.host("WORK/X.TXT")));
  EXPECT_EQ(m_.run("type <NUL OUT.TXT").out, "one\r\ntwo \r\n");
  EXPECT_EQ(m_.run("echo gone >NUL").out, "");
  EXPECT_EQ(m_.run("echo gone >C:\\WORK\\nul.txt").out, "");
  EXPECT_FALSE(test::exists(m_.host("WORK/nul.txt")));
}

TEST_F(ShellRedirectionTest, ARedirectionThatCannotBeMadeRunsNothingAndLosesNothing) {
  m_.file("WORK/KEEP.TXT", "kept");
  m_.restart({"DOS_DRIVE_N=" + m_.host("gone")});
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {"md NEW >C:\\NODIR\\OUT.TXT", "Path not found\r\n"},
      {"md NEW >NODIR\\OUT.TXT", "Path not found\r\n"},
      {"md NEW >>C:\\NODIR\\OUT.TXT", "Path not found\r\n"},
      {"md NEW >Q:\\OUT.TXT", "Invalid drive specification\r\n"},
      {"md NEW >N:\\OUT.TXT", "Not ready reading drive N\r\n"},
      {"md NEW >C:\\WORK", "Access denied\r\n"},
      {"md NEW <NOFILE.TXT >KEEP.TXT", "File not found\r\n"},
      {"md NEW >KEEP.TXT <C:\\NODIR\\IN.TXT", "Path not found\r\n"},
      {"md NEW >", "Syntax error\r\n"},
      {"md NEW | ", "Syntax error\r\n"},
  };
  for (const Case& c : cases) {
    test::ShellOutput r = m_.run(c.line);
    EXPECT_EQ(r.err, c.message) << c.line;
    EXPECT_EQ(r.out, "") << c.line;
    EXPECT_FALSE(test::exists(m_.host("WORK/NEW"))) << c.line;
  }
  EXPECT_EQ(m_.read("WORK/KEEP.TXT"), "kept");
  EXPECT_FALSE(test::exists(m_.host("NODIR")));
}

// A DOS request's answer is the command's redirected output: the messages
// of internal commands go there, "Bad command or file name" does not.
TEST_F(ShellRedirectionTest, InternalCommandMessagesGoToTheRedirectedOutput) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"type NOFILE.TXT", "File not found - NOFILE.TXT\r\n"},
      {"cd NODIR", "Invalid directory\r\n"},
      {"del NOFILE", "File not found\r\n"},
      {"copy NOFILE X", "File not found - NOFILE\r\n        0 file(s) copied\r\n"},
      {"if exist", "Syntax error\r\n"},
      {"for %v in x", "Syntax error\r\n"},
      {"vol q:", "Invalid drive specification\r\n"},
  };
  for (const Case& c : cases) {
    test::ShellOutput r = m_.run(std::string(c.line) + " >ANSWER.TXT");
    EXPECT_EQ(m_.read("WORK/ANSWER.TXT"), c.message) << c.line;
    EXPECT_EQ(r.out + r.err, "") << c.line;
  }
  test::ShellOutput r = m_.run("nosuch >ANSWER.TXT");
  EXPECT_EQ(m_.read("WORK/ANSWER.TXT"), "");
  EXPECT_EQ(r.err, "Bad command or file name\r\n");
}

TEST_F(ShellRedirectionTest, PipeRunsEachSideInTurn) {
  m_.restart({"ARGV_DUMP_STDIN=1"});
  EXPECT_EQ(m_.run("echo x| argv_dump a | type <NUL >NUL | echo done").out, "done\r\n");
  m_.run("ver | argv_dump >OUT.TXT");
  EXPECT_EQ(m_.read("WORK/OUT.TXT"), "cwd=" + m_.host("WORK") + "\r\nstdin=\r\nDOS Version 5.00\r\n\r\n\r\n");
  // The temporaries between the sides are gone afterwards.
  EXPECT_EQ(test::list_dir(m_.host("WORK")), std::vector<std::string>{"OUT.TXT"});
}

}  // namespace
