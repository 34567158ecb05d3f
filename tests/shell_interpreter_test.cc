// Redirection in the built-in interpreter: '>', '>>', '<', devices, and
// what a redirection that cannot be made does (a message, nothing run,
// nothing lost).
#include <gtest/gtest.h>

#include "dos/interpreter_exit.h"
#include "tests/support/run.h"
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
      // DOS's words for an output file it cannot make.
      {"md NEW >C:\\NODIR\\OUT.TXT", "File creation error\r\n"},
      {"md NEW >NODIR\\OUT.TXT", "File creation error\r\n"},
      {"md NEW >>C:\\NODIR\\OUT.TXT", "File creation error\r\n"},
      {"md NEW >Q:\\OUT.TXT", "File creation error\r\n"},
      {"md NEW >C:\\WORK", "File creation error\r\n"},
      // A drive that is not ready is the critical error DOS would meet.
      {"md NEW >N:\\OUT.TXT", "Not ready reading drive N\r\n"},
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

// A write into a redirection's file that fails (the disk full, here the
// file size limit) leaves no cut file behind: a > file goes, a >> file is
// cut back to what it held; the error is shown and the exit code names it,
// whatever the command's own errorlevel.
TEST_F(ShellRedirectionTest, AWriteThatFailsLeavesNoCutFile) {
  for (int i = 0; i < 300; ++i) m_.file("WORK/D/FILE" + std::to_string(i) + ".TXT");
  m_.file("WORK/OLD.TXT", "old\r\n");
  m_.program("BIN/big", "i=0; while [ $i -lt 3000 ]; do echo \"line $i\"; i=$((i+1)); done");
  std::string root = m_.host("WORK");
  root.resize(root.size() - 5);
  auto limited = [&](const std::string& line) {
    test::RunOptions o;
    o.argv = {"/bin/sh", "-c", "ulimit -f 8; exec \"$0\" /c \"$1\"", COMMAND_COM_BIN, line};
    o.env = {"DOS_DRIVE_C=" + root, "PATH=" + m_.host("BIN") + ":/usr/bin:/bin"};
    o.cwd = m_.host("WORK");
    return test::run(o);
  };
  const int full = dos::write_failure_exit_code(dos::Error::no_space);
  struct Case {
    std::string line;
    std::vector<std::string> left;  // in C:\WORK besides D
  };
  const Case cases[] = {
      {"dir D >OUT.TXT", {"OLD.TXT"}},
      {"big >OUT.TXT", {"OLD.TXT"}},
      {"dir D >>OLD.TXT", {"OLD.TXT"}},
      {"dir D | big >OUT.TXT", {"OLD.TXT"}},
  };
  for (const Case& c : cases) {
    test::RunResult r = limited(c.line);
    EXPECT_EQ(r.exit_code, full) << c.line;
    EXPECT_EQ(r.err, "Insufficient disk space\n") << c.line;
    std::vector<std::string> left = test::list_dir(m_.host("WORK"));
    std::erase(left, "D");
    EXPECT_EQ(left, c.left) << c.line;
    EXPECT_EQ(m_.read("WORK/OLD.TXT"), "old\r\n") << c.line;
  }
  // What fits is kept as usual.
  test::RunResult r = limited("dir D\\FILE1.TXT >OUT.TXT");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(m_.read("WORK/OUT.TXT").find("FILE1    TXT"), std::string::npos);
  // A device that refuses every write.
  test::RunOptions o;
  o.argv = {COMMAND_COM_BIN, "/c", "ver >>/dev/full"};
  EXPECT_EQ(test::run(o).exit_code, full);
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
