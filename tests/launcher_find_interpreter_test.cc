// The command interpreter from COMSPEC and the swap directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "launcher/find_interpreter.h"
#include "launcher/swap_directory.h"
#include "tests/support/launcher_machine.h"

namespace {

using zymlan::launcher::find_interpreter;
using zymlan::launcher::find_swap_directory;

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
  const Case cases[] = {
      {"C:\\DOS\\SHELL.COM", "C:\\DOS\\SHELL.COM", ""},
      {"c:\\dos\\shell.com /switch", "C:\\DOS\\shell.com", "/switch "},
      {"C:\\DOS\\SHELL.COM \t /E:512  /P", "C:\\DOS\\SHELL.COM", "/E:512  /P "},
      {"  C:\\DOS\\SHELL.COM /X", "C:\\DOS\\SHELL.COM", "/X "},
      {"\\DOS\\SHELL", "C:\\DOS\\SHELL.COM", ""},
  };
  for (const Case& c : cases) {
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
  EXPECT_EQ(m_.state().interpreter_options, "");
}

TEST_F(InterpreterTest, FailedExaminationEndsWithoutFallback) {
  // The switch is not cut off the path, whose directory part then fails.
  for (const char* comspec : {"C:\\DOS\\SHELL.COM/E:512", "E:\\COMMAND.COM", "C:\\NODIR\\X.COM"}) {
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

  m_.restart({"COMSPEC=" + comspec.substr(0, 79), "PATH=" + m_.host("BIN")});
  find_interpreter(m_.machine(), m_.state());
  EXPECT_EQ(m_.state().interpreter_path, "C:\\DOS\\SHELL.COM");
  EXPECT_EQ(m_.state().interpreter_options, "/" + std::string(61, 'x') + " ");
}

TEST_F(InterpreterTest, ResolvedOnceAndKept) {
  m_.restart({"COMSPEC=C:\\DOS\\SHELL.COM"});
  m_.state().interpreter_path = "C:\\KEPT.COM";
  find_interpreter(m_.machine(), m_.state());
  EXPECT_EQ(m_.state().interpreter_path, "C:\\KEPT.COM");
}

TEST_F(InterpreterTest, DefaultComspecIsTheBuiltInInterpreter) {
  m_.restart({});
  find_interpreter(m_.machine(), m_.state());
  EXPECT_EQ(m_.state().interpreter_path, "Z:\\COMMAND.COM");
  EXPECT_EQ(m_.state().interpreter_options, "");
}

class SwapDirectoryTest : public ::testing::Test {
 protected:
  SwapDirectoryTest() {
    test::make_dir(m_.host("TEMP"));
    test::make_dir(m_.host("RO"));
    ::chmod(m_.host("RO").c_str(), 0555);
    m_.file("AFILE");
  }
  std::string swap_directory(std::vector<std::string> env, int expected) {
    m_.restart(std::move(env));
    std::string directory = "stale";
    EXPECT_EQ(find_swap_directory(m_.machine(), m_.state(), directory), expected);
    return directory;
  }
  test::LauncherMachine m_;
};

TEST_F(SwapDirectoryTest, FirstWritableDirectoryOfTmpTempCurrentRoot) {
  // TMP and TEMP are host directories, given to DOS programs in DOS form.
  const std::string q = "DOS_DRIVE_Q=" + m_.host("gone");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host("TEMP"), "TEMP=" + m_.host("RO")}, 1), "C:\\TEMP\\");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host("RO")}, 1), "C:\\WORK\\");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host("RO"), "TEMP=" + m_.host("TEMP") + "/"}, 1), "C:\\TEMP\\");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host("AFILE"), "TEMP=" + m_.host("NODIR")}, 1), "C:\\WORK\\");
  EXPECT_EQ(swap_directory({q, "TMP=" + m_.host("gone")}, 1), "C:\\WORK\\");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host(std::string(170, 'T'))}, 1), "C:\\WORK\\");
}

TEST_F(SwapDirectoryTest, RootWhenTheCurrentDirectoryIsReadOnly) {
  ::chmod(m_.host("WORK").c_str(), 0555);
  EXPECT_EQ(swap_directory({"TMP=C:\\RO"}, 1), "C:\\");
}

}  // namespace
