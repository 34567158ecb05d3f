// The command interpreter from COMSPEC.
#include <gtest/gtest.h>

#include "launcher/find_interpreter.h"
#include "tests/support/launcher_machine.h"

namespace {

using zymlan::launcher::find_interpreter;

// SHELL.COM is what COMSPEC names in most tests, and BIN holds the COMMAND.COM that a fallback
// along PATH would find.
class InterpreterTest : public ::testing::Test {
 protected:
  InterpreterTest() {
    m_.file("DOS/SHELL.COM");
    m_.file("BIN/COMMAND.COM");
    m_.file("ZDRIVE/COMMAND.COM");
  }
  test::LauncherMachine m_;
};

TEST_F(InterpreterTest, ComspecWithOptions) {
  struct Case {
    std::string comspec;
    std::string path;
    std::string options;
  };
  // The directory comes back in capitals, the file name as typed. Options start at the first
  // character after the blanks, keep their inner blanks and gain one at the end, so " \t /E:512
  // /P" gives "/E:512  /P ". Without options nothing is added.
  const Case cases[] = {
      {"C:\\DOS\\SHELL.COM", "C:\\DOS\\SHELL.COM", ""},
      {"c:\\dos\\shell.com /switch", "C:\\DOS\\shell.com", "/switch "},
      {"C:\\DOS\\SHELL.COM \t /E:512  /P", "C:\\DOS\\SHELL.COM", "/E:512  /P "},
      {"  C:\\DOS\\SHELL.COM /X", "C:\\DOS\\SHELL.COM", "/X "},
      {"\\DOS\\SHELL", "C:\\DOS\\SHELL.COM", ""},
  };
  for (const Case& c : cases) {
    // The restart also clears the state, as a path kept from the previous case would stop the
    // lookup.
    m_.restart({"COMSPEC=" + c.comspec, "PATH=" + m_.host("BIN")});
    find_interpreter(m_.machine(), m_.state());
    EXPECT_EQ(m_.state().interpreter_path, c.path) << c.comspec;
    EXPECT_EQ(m_.state().interpreter_options, c.options) << c.comspec;
  }
}

TEST_F(InterpreterTest, MissingComspecFileFallsBackToCommandComAlongPath) {
  m_.restart({"COMSPEC=C:\\NOPE.COM /Y", "PATH=" + m_.host("BIN")});
  find_interpreter(m_.machine(), m_.state());
  EXPECT_EQ(m_.state().interpreter_path, "C:\\BIN\\COMMAND.COM");
  // The /Y went with the missing file and is not handed to the fallback.
  EXPECT_EQ(m_.state().interpreter_options, "");
}

TEST_F(InterpreterTest, FailedExaminationEndsWithoutFallback) {
  // The switch is not cut off the path, whose directory part then fails.
  for (const char* comspec : {"C:\\DOS\\SHELL.COM/E:512", "E:\\COMMAND.COM", "C:\\NODIR\\X.COM"}) {
    // A slash separates directories, so SHELL.COM/E:512 takes SHELL.COM for a directory. The other
    // two name an unmapped drive and a missing directory. BIN has a COMMAND.COM, so an empty path
    // proves that no fallback took place.
    m_.restart({std::string("COMSPEC=") + comspec, "PATH=" + m_.host("BIN")});
    find_interpreter(m_.machine(), m_.state());
    EXPECT_EQ(m_.state().interpreter_path, "") << comspec;
    EXPECT_EQ(m_.state().interpreter_options, "") << comspec;
  }
}

TEST_F(InterpreterTest, OverlongComspecIsRefusedNotCut) {
  // Cut to 79 characters, this would still name SHELL.COM; nor is
  // COMMAND.COM run in its place.
  const std::string comspec = "C:\\DOS\\SHELL.COM /" + std::string(62, 'x');
  ASSERT_EQ(comspec.size(), 80u);
  m_.restart({"COMSPEC=" + comspec, "PATH=" + m_.host("BIN")});
  find_interpreter(m_.machine(), m_.state());
  EXPECT_EQ(m_.state().interpreter_path, "");

  // 79 characters is the longest value accepted. The path, the blank and the slash take 18 of
  // them, which leaves 61 for the x's.
  m_.restart({"COMSPEC=" + comspec.substr(0, 79), "PATH=" + m_.host("BIN")});
  find_interpreter(m_.machine(), m_.state());
  EXPECT_EQ(m_.state().interpreter_path, "C:\\DOS\\SHELL.COM");
  EXPECT_EQ(m_.state().interpreter_options, "/" + std::string(61, 'x') + " ");
}

TEST_F(InterpreterTest, ResolvedOnceAndKept) {
  m_.restart({"COMSPEC=C:\\DOS\\SHELL.COM"});
  // No such file exists, which shows that a path already set is neither checked nor looked up
  // again.
  m_.state().interpreter_path = "C:\\KEPT.COM";
  find_interpreter(m_.machine(), m_.state());
  EXPECT_EQ(m_.state().interpreter_path, "C:\\KEPT.COM");
}

TEST_F(InterpreterTest, DefaultComspecIsTheBuiltInInterpreter) {
  m_.restart({});
  find_interpreter(m_.machine(), m_.state());
  // ZDRIVE on the host is drive Z:, so this is the COMMAND.COM the fixture made there.
  EXPECT_EQ(m_.state().interpreter_path, "Z:\\COMMAND.COM");
  EXPECT_EQ(m_.state().interpreter_options, "");
}

}  // namespace
