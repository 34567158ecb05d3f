/*
 * Checks how find_program() turns a typed name into the path of something to run. The fixture lays
 * out small directories in which the same base name occurs with different extensions, and tables
 * of cases give the expected result code and path. A name is tried in the current directory first
 * and then, if it has neither drive nor directory, along the search path. The later tests cover
 * host programs without an extension, which may answer for .EXE and .COM names, and
 * try_extensions(), which does the work for a single directory.
 */
#include "launcher/find_program.h"

#include <gtest/gtest.h>

#include <optional>

#include "dos/process.h"
#include "dos/program_file.h"

#include "tests/support/launcher_machine.h"

namespace {

using zymlan::launcher::find_program;

struct Case {
  std::string name;
  // 1 is a program, 2 a batch file, 3 the interpreter itself and 0 nothing found. Of the negative
  // results, -1 is an unknown drive, -2 a missing directory, -3 a name that can be no file, -6 a
  // drive that is not ready and -7 an empty name with no interpreter known.
  int result;
  std::string path;
};

// The current directory is C:\WORK. P1 has all three extensions, P2 lacks .COM and P3 has only
// .BAT, so each shows the next step of the order. A and ONLY1 lie in both BIN directories with
// different extensions, to set the order of directories against the order of extensions.
class FindProgramTest : public ::testing::Test {
 protected:
  FindProgramTest() {
    m_.file("WORK/TOOL.EXE");
    m_.file("WORK/RUN.BAT");
    m_.file("WORK/DATA.TXT");
    m_.file("WORK/P1.COM");
    m_.file("WORK/P1.EXE");
    m_.file("WORK/P1.BAT");
    m_.file("WORK/P2.EXE");
    m_.file("WORK/P2.BAT");
    m_.file("WORK/P3.BAT");
    test::make_dir(m_.host("WORK/SUB"));
    test::make_dir(m_.host("WORK/DIRPROG.EXE"));
    m_.file("BIN1/A.BAT");
    m_.file("BIN1/ONLY1.EXE");
    m_.file("BIN2/A.COM");
    m_.file("BIN2/B.EXE");
    m_.file("BIN2/ONLY1.COM");
    m_.file("DDRIVE/DPROG.EXE");
  }

  // PATH as the DOS environment has it, made from the host's PATH.
  void use_host_path(const std::string& host_path) {
    // The directory "gone" is never created, which makes Q: a drive that is mapped but not ready.
    m_.restart({"PATH=" + host_path, "DOS_DRIVE_D=" + m_.host("DDRIVE"), "DOS_DRIVE_Q=" + m_.host("gone")});
  }

  // `search` stands for PATH in DOS form; nothing means unset.
  void check(const Case& c, const std::optional<std::string>& search) {
    // find_program() writes its answer over the name, so each case works on a copy.
    std::string path = c.name;
    EXPECT_EQ(find_program(m_.machine(), m_.state(), path, search), c.result) << '"' << c.name << '"';
    if (c.result > 0) {
      EXPECT_EQ(path, c.path) << '"' << c.name << '"';
    }
  }

  test::LauncherMachine m_;
};

TEST_F(FindProgramTest, InTheCurrentDirectory) {
  // A name without a directory only gains the drive and stays relative to its current directory,
  // as in C:TOOL.EXE. One with a directory comes back in full, so ..\WORK\P2 gives C:\WORK\P2.EXE.
  // The base name keeps the case it was typed in.
  const Case cases[] = {
      {"TOOL.EXE", 1, "C:TOOL.EXE"},
      {"tool.exe", 1, "C:tool.exe"},
      {"TOOL.COM", 0, ""},  // an explicit extension is taken as given
      {"RUN.BAT", 2, "C:RUN.BAT"},
      {"run.Bat", 2, "C:run.Bat"},
      {"DATA.TXT", 1, "C:DATA.TXT"},
      // Without an extension: .COM, then .EXE, then .BAT.
      {"p1", 1, "C:p1.COM"},
      {"P2", 1, "C:P2.EXE"},
      {"P3", 2, "C:P3.BAT"},
      {"P4", 0, ""},
      {"TOOL", 1, "C:TOOL.EXE"},
      {"..\\WORK\\P2", 1, "C:\\WORK\\P2.EXE"},
      {"DIRPROG.EXE", -3, ""},  // a directory names no file
  };
  for (const Case& c : cases) check(c, std::nullopt);
}

TEST_F(FindProgramTest, RefusesWildcardsAndNamesWithoutAFile) {
  const Case cases[] = {
      {"T*", -3, ""},
      {"TOOL.E?E", -3, ""},  // even though TOOL.EXE would match
      {"*.*", -3, ""},
      {"SUB", -3, ""},
      {"C:\\BIN1\\", -3, ""},
      {".", -3, ""},
      {".x", -3, ""},
      {"..x", -3, ""},
      {"E:TOOL", -1, ""},
      {"\\NODIR\\TOOL", -2, ""},
      {"Q:TOOL", -6, ""},
  };
  // Without this mapping Q: would be an unknown drive and give -1 instead of -6.
  m_.restart({"DOS_DRIVE_Q=" + m_.host("gone")});
  for (const Case& c : cases) check(c, "C:\\BIN1");
}

TEST_F(FindProgramTest, EmptyNameRunsTheInterpreterWhenOneIsKnown) {
  std::string path;
  EXPECT_EQ(find_program(m_.machine(), m_.state(), path), -7);
  // Any path here counts as a known interpreter. The result 3 leaves the name empty, so the caller
  // has to take the path from the state.
  m_.state().interpreter_path = "Z:\\COMMAND.COM";
  EXPECT_EQ(find_program(m_.machine(), m_.state(), path), 3);
  EXPECT_EQ(path, "");
}

TEST_F(FindProgramTest, AlongPathInOrderFirstHitWins) {
  const Case cases[] = {
      // The current directory comes first.
      {"TOOL", 1, "C:TOOL.EXE"},
      // The first entry with any of the three wins over a .COM further on.
      {"A", 2, "C:\\BIN1\\A.BAT"},
      {"ONLY1", 1, "C:\\BIN1\\ONLY1.EXE"},
      {"B", 1, "C:\\BIN2\\B.EXE"},
      {"b.exe", 1, "C:\\BIN2\\b.exe"},
      {"A.COM", 1, "C:\\BIN2\\A.COM"},
      {"NONE", 0, ""},
  };
  // An explicit extension is searched along the path too: BIN1 has only A.BAT, so A.COM is found
  // in BIN2.
  for (const Case& c : cases) check(c, "C:\\BIN1;C:\\BIN2");
}

TEST_F(FindProgramTest, NameWithDriveOrDirectoryIsNeverSearchedAlongPath) {
  // BIN2 is on the search path and holds B.EXE, so each 0 shows that the path was not used. SUB
  // exists, which is why SUB\B gives 0 and not -2.
  const Case cases[] = {
      {"C:B", 0, ""},
      {"C:B.EXE", 0, ""},
      {"\\B", 0, ""},
      {".\\B", 0, ""},
      {"SUB\\B", 0, ""},
      {"C:\\BIN2\\B", 1, "C:\\BIN2\\B.EXE"},
  };
  for (const Case& c : cases) check(c, "C:\\BIN2");
}

TEST_F(FindProgramTest, PathEntriesOfEveryShape) {
  struct PathCase {
    std::string path;
    std::string name;
    std::string found;
  };
  // Blanks before an entry are skipped, empty entries are passed over, slashes become backslashes,
  // and a backslash is added only where a directory lacks one. All the names lead to .EXE files,
  // hence the single result 1 below.
  const PathCase cases[] = {
      {"C:\\BIN2\\", "B", "C:\\BIN2\\B.EXE"},
      {"C:/BIN2/", "B", "C:\\BIN2\\B.EXE"},
      {"C:/BIN2", "B", "C:\\BIN2\\B.EXE"},
      {"  C:\\BIN2", "B", "C:\\BIN2\\B.EXE"},
      {";;C:\\BIN2;", "B", "C:\\BIN2\\B.EXE"},
      {" ; \t;C:\\BIN2", "B", "C:\\BIN2\\B.EXE"},
      // Failing entries only fail themselves.
      {"E:\\BIN;Q:\\BIN;C:\\NODIR;C:\\BIN2", "B", "C:\\BIN2\\B.EXE"},
      {"Q:\\;C:\\BIN2", "B.EXE", "C:\\BIN2\\B.EXE"},
      {"C:\\" + std::string(70, 'L') + ";C:\\BIN2", "B", "C:\\BIN2\\B.EXE"},
      {"C:\\" + std::string(200, 'L') + ";C:\\BIN2", "B", "C:\\BIN2\\B.EXE"},
      // A drive alone: its current directory, no backslash added.
      {"D:", "DPROG", "D:DPROG.EXE"},
      {"E:;D:", "DPROG", "D:DPROG.EXE"},
      {"D:\\", "DPROG", "D:\\DPROG.EXE"},
  };
  m_.restart({"DOS_DRIVE_D=" + m_.host("DDRIVE"), "DOS_DRIVE_Q=" + m_.host("gone")});
  for (const PathCase& c : cases) {
    std::string path = c.name;
    EXPECT_EQ(find_program(m_.machine(), m_.state(), path, c.path), 1) << c.path;
    EXPECT_EQ(path, c.found) << c.path;
    // A drive that is not ready on the way to a hit must not leave its error behind in the state.
    EXPECT_EQ(m_.state().critical_error_seen, 0) << c.path;
  }
}

TEST_F(FindProgramTest, PathFromTheEnvironment) {
  use_host_path(m_.host("gone/BIN") + ":" + m_.host("BIN1") + ":" + m_.host("BIN2"));
  ASSERT_EQ(dos::getenv(m_.machine(), "PATH"), "Q:\\BIN;C:\\BIN1;C:\\BIN2;Z:\\");
  const Case cases[] = {
      {"A", 2, "C:\\BIN1\\A.BAT"},
      {"B", 1, "C:\\BIN2\\B.EXE"},
      {"NONE", 0, ""},
  };
  for (const Case& c : cases) {
    std::string path = c.name;
    EXPECT_EQ(find_program(m_.machine(), m_.state(), path), c.result) << c.name;
    if (c.result > 0) {
      EXPECT_EQ(path, c.path) << c.name;
    }
  }
}

TEST_F(FindProgramTest, ExtensionlessHostProgramAnswersForExeAndCom) {
  m_.program("BIN3/unzip", "exit 0");
  m_.program("BIN3/both", "exit 0");
  m_.file("BIN3/BOTH.BAT");
  m_.file("BIN3/zap");  // not executable
  m_.program("BIN3/later", "exit 0");
  m_.file("BIN2/LATER.EXE");
  // Directories usually carry execute permission as well, so this one shows that the permission
  // alone does not make a program.
  test::make_dir(m_.host("BIN3/prog"));
  // A bare host program found for a word without an extension is reported as .EXE. Asked for by
  // name it answers for .EXE and .COM, but not for .BAT.
  const Case cases[] = {
      {"UNZIP", 1, "C:\\BIN3\\UNZIP.EXE"},
      {"unzip.exe", 1, "C:\\BIN3\\unzip.exe"},
      {"UNZIP.COM", 1, "C:\\BIN3\\UNZIP.COM"},
      {"UNZIP.BAT", 0, ""},
      // A real DOS file in the same directory comes first.
      {"BOTH", 2, "C:\\BIN3\\BOTH.BAT"},
      {"ZAP", 0, ""},
      {"PROG", 0, ""},
      // First hit along PATH, by the rule or not.
      {"LATER", 1, "C:\\BIN3\\LATER.EXE"},
  };
  for (const Case& c : cases) check(c, "C:\\BIN3;C:\\BIN2");
}

// .COM, .EXE, .BAT in that order, whatever the case of the word or of the
// files; the bare host program only when none of them is there.
TEST_F(FindProgramTest, OrderInADirectoryIgnoresCase) {
  m_.file("BIN3/UP.COM");
  m_.file("BIN3/up.bat");
  m_.file("BIN3/Mid.Com");
  m_.file("BIN3/mid.exe");
  m_.file("BIN3/late.exe");
  m_.file("BIN3/LATE.BAT");
  m_.file("BIN3/Host.Exe");
  m_.program("BIN3/host", "exit 0");
  // The result joins the word as typed with the extension in capitals, whatever the file is
  // called: "mid" finds Mid.Com and gives mid.COM.
  const Case cases[] = {
      {"up", 1, "C:\\BIN3\\up.COM"},
      {"UP", 1, "C:\\BIN3\\UP.COM"},
      {"mid", 1, "C:\\BIN3\\mid.COM"},
      {"MID", 1, "C:\\BIN3\\MID.COM"},
      {"late", 1, "C:\\BIN3\\late.EXE"},
      {"HOST", 1, "C:\\BIN3\\HOST.EXE"},
      {"HOST.EXE", 1, "C:\\BIN3\\HOST.EXE"},
  };
  for (const Case& c : cases) check(c, "C:\\BIN3");
}

TEST_F(FindProgramTest, DosCommandWordsNeverStandForHostPrograms) {
  // Each of these scripts could run on the host, so only the rule about DOS command words keeps
  // them from being found.
  for (const char* name : {"echo", "dir", "find", "sort", "more", "expand"}) m_.program("BIN3/" + std::string(name), "exit 0");
  m_.program("BIN3/unzip", "exit 0");
  m_.file("ZDRIVE/FIND.EXE");
  m_.file("ZDRIVE/SORT.EXE");
  m_.file("ZDRIVE/MORE.COM");
  // FIND passes over the script in BIN3 and goes on to Z:\FIND.EXE, while C:\BIN3\FIND names its
  // directory and so ends with 0.
  const Case cases[] = {
      // Internal commands are no program files, whatever the host has.
      {"ECHO", 0, ""},
      {"echo", 0, ""},
      {"DIR", 0, ""},
      {"ECHO.EXE", 0, ""},
      {"C:\\BIN3\\ECHO", 0, ""},
      {"C:\\BIN3\\echo.com", 0, ""},
      {"EXPAND", 0, ""},
      // DOS's filters are Z:'s.
      {"FIND", 1, "Z:\\FIND.EXE"},
      {"find.exe", 1, "Z:\\find.exe"},
      {"SORT", 1, "Z:\\SORT.EXE"},
      {"more", 1, "Z:\\more.COM"},
      {"C:\\BIN3\\FIND", 0, ""},
      // Other host programs are found as before.
      {"UNZIP", 1, "C:\\BIN3\\UNZIP.EXE"},
  };
  for (const Case& c : cases) check(c, "C:\\BIN3;Z:\\");
}

TEST(TryExtensions, LeavesThePathAsItWasWhenNothingIsFound) {
  test::LauncherMachine m;
  m.file("WORK/X.BAT");
  std::string path = "C:\\WORK\\X";
  EXPECT_EQ(zymlan::launcher::try_extensions(m.machine(), path), 2);
  EXPECT_EQ(path, "C:\\WORK\\X.BAT");
  // After a miss the path is unchanged, so no extension that was tried is left on it.
  path = "C:\\WORK\\Y";
  EXPECT_EQ(zymlan::launcher::try_extensions(m.machine(), path), 0);
  EXPECT_EQ(path, "C:\\WORK\\Y");
  // A directory does not count as a file. The second check shows that a bare name is looked up in
  // the current directory, whatever its case.
  EXPECT_EQ(zymlan::launcher::file_exists(m.machine(), "C:\\WORK"), 0);
  EXPECT_EQ(zymlan::launcher::file_exists(m.machine(), "x.bat"), 1);
}

}  // namespace

namespace {

// .COM, .EXE, .BAT, then a bare host program, whatever the case of the
// typed name and of the files.
TEST(TryExtensions, TheOrderHoldsWhateverTheCase) {
  test::LauncherMachine m;
  m.file("WORK/Up.Com");
  m.file("WORK/up.bat");
  m.program("WORK/host", "true");
  // Both this file and the bare script above would be reported as HOST.EXE, so the path alone
  // cannot tell which was chosen.
  m.file("WORK/Host.Exe");
  const Case cases[] = {
      {"C:\\WORK\\up", 1, "C:\\WORK\\up.COM"},
      {"C:\\WORK\\UP", 1, "C:\\WORK\\UP.COM"},
      {"C:\\WORK\\HOST", 1, "C:\\WORK\\HOST.EXE"},
  };
  for (const Case& c : cases) {
    std::string path = c.name;
    EXPECT_EQ(zymlan::launcher::try_extensions(m.machine(), path), c.result) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
  // The host file behind the DOS name settles it: the real Host.Exe comes before the bare script.
  EXPECT_EQ(*dos::program_host_file(m.machine().drives(), "C:\\WORK\\HOST.EXE"), m.host("WORK/Host.Exe"));
  EXPECT_EQ(*dos::program_host_file(m.machine().drives(), "C:\\WORK\\UP.COM"), m.host("WORK/Up.Com"));
}

}  // namespace
