#include "launcher/examine_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/launcher_machine.h"

namespace {

using zymlan::launcher::examine_path;
using zymlan::launcher::PathParts;

struct Case {
  std::string path;
  std::string full_path;
  int bits;
};

class ExaminePathTest : public ::testing::Test {
 protected:
  ExaminePathTest() {
    test::make_dir(m_.host("TEMP"));
    test::make_dir(m_.host("WORK/Sub/Deeper"));
    m_.file("X.EXE");
    m_.file("WORK/Tool.Exe");
    m_.file("WORK/RO.TXT");
    std::filesystem::permissions(m_.host("WORK/RO.TXT"), std::filesystem::perms{0444});
  }

  int examine(std::string path, std::string& full_path) {
    full_path = std::move(path);
    return examine_path(m_.machine(), m_.state(), full_path, parts_, full_path);
  }

  void check(const Case& c) {
    std::string full;
    EXPECT_EQ(examine(c.path, full), c.bits) << '"' << c.path << '"';
    EXPECT_EQ(full, c.full_path) << '"' << c.path << '"';
    EXPECT_EQ(*m_.machine().drives().current_directory('C'), "WORK") << '"' << c.path << '"';
  }

  test::LauncherMachine m_;
  PathParts parts_;
};

TEST_F(ExaminePathTest, ExamplesFromTheWorkDirectory) {
  const Case cases[] = {
      {"C:\\TEMP", "C:\\TEMP\\", 0x0008 | 0x0010 | 0x1000},
      {"pkzip", "C:pkzip", 0x0004},
      {"..\\Y.EXE", "C:\\Y.EXE", 0x0002 | 0x0004 | 0x0008},
      // Found: exists, and the archive attribute every file has.
      {"..\\X.EXE", "C:\\X.EXE", 0x0002 | 0x0004 | 0x0008 | 0x0020 | 0x2000},
      {"", "C:\\WORK\\", 0x1000},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(ExaminePathTest, DirectoriesFilesAndNames) {
  const Case cases[] = {
      // The root carries only the directory attribute.
      {"C:\\", "C:\\", 0x0008 | 0x0010 | 0x1000},
      {"\\", "C:\\", 0x0008 | 0x1000},
      {"c:/temp/", "C:\\TEMP\\", 0x0008 | 0x0010 | 0x1000},
      {"C:", "C:\\WORK\\", 0x0010 | 0x1000},
      {" \t pkzip", "C:pkzip", 0x0004},
      // A name that is a directory on disk moves into the directory part,
      // named as the directory search shows it.
      {"sub", "C:SUB\\", 0x0008 | 0x1000},
      {"\\WORK\\SUB\\DEEPER", "C:\\WORK\\SUB\\DEEPER\\", 0x0008 | 0x1000},
      {"tool.exe", "C:tool.exe", 0x0002 | 0x0004 | 0x0020 | 0x2000},
      {"RO.TXT", "C:RO.TXT", 0x0002 | 0x0004 | 0x0020 | 0x2100},
      // Names are cut to 8 and extensions to a dot and 3 characters.
      {"LONGFILENAME.TEXT", "C:LONGFILE.TEX", 0x0002 | 0x0004},
      {"A.B.C.D", "C:A.B.C", 0x0002 | 0x0004},
      {"X.", "C:X.", 0x0002 | 0x0004},
      // Wildcards are never looked up, even where they would match.
      {"*.EXE", "C:*.EXE", 0x0001 | 0x0002 | 0x0004},
      {"TOOL.E?E", "C:TOOL.E?E", 0x0001 | 0x0002 | 0x0004},
      {"..\\?.EXE", "C:\\?.EXE", 0x0001 | 0x0002 | 0x0004 | 0x0008},
      {"Z:COMMAND.COM", "Z:COMMAND.COM", 0x0002 | 0x0004 | 0x0010},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(ExaminePathTest, DotNames) {
  const Case cases[] = {
      {".", "C:\\WORK\\", 0x0008 | 0x1000},
      {"..", "C:\\", 0x0008 | 0x1000},
      {"SUB\\DEEPER\\..", "C:\\WORK\\SUB\\", 0x0008 | 0x1000},
      // Three dots are the grandparent, four the directory above that.
      {"SUB\\DEEPER\\...", "C:\\WORK\\", 0x0008 | 0x1000},
      {"SUB\\DEEPER\\....", "C:\\", 0x0008 | 0x1000},
      {"C:\\WORK\\SUB\\DEEPER\\...", "C:\\WORK\\", 0x0008 | 0x0010 | 0x1000},
      // Only a dot followed by a dot or the end starts a dot name; ".X" is
      // an extension without a name.
      {".x", "C:.x", 0x0002},
      {"SUB\\.x", "C:\\WORK\\SUB\\.x", 0x0002 | 0x0008},
      {"..x", "", -3},
      {"...x", "", -3},
      {"SUB\\..\\..y", "", -3},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(ExaminePathTest, Errors) {
  const std::string dir65 = "\\" + std::string(63, 'L') + "\\";
  test::make_dir(m_.host(std::string(63, 'L')));
  const Case cases[] = {
      {"1:X", "", -4},
      {"@:X", "", -4},
      {"`:X", "", -4},  // bit 5 cleared gives "@"
      {"[:X", "", -1},  // passes the letter check, no such drive
      {"E:X", "", -1},  // not mapped
      {"\\NODIR\\X", "", -2},
      {"NODIR\\", "", -2},
      {"X.EXE\\", "", -2},  // a file is no directory
      {"\\" + std::string(64, 'A') + "\\X", "", -5},
      // The directory read back shows under its DOS name.
      {dir65 + "X", "C:\\LL~R0PE3\\X", 0x0004 | 0x0008},
      // The dot name would take the directory past 65 characters.
      {dir65 + "...", "", -5},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(ExaminePathTest, OtherDrivesKeepTheirOwnDirectory) {
  m_.file("DDRIVE/UTIL/PKZIP.EXE");
  m_.restart({"DOS_DRIVE_D=" + m_.host("DDRIVE")});
  ASSERT_EQ(m_.machine().drives().change_directory("D:\\UTIL"), dos::Error::none);
  const Case cases[] = {
      {"D:PKZIP.EXE", "D:PKZIP.EXE", 0x0002 | 0x0004 | 0x0010 | 0x0020 | 0x2000},
      {"d:", "D:\\UTIL\\", 0x0010 | 0x1000},
      {"D:..\\UTIL\\PKZIP.EXE", "D:\\UTIL\\PKZIP.EXE", 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0020 | 0x2000},
  };
  for (const Case& c : cases) check(c);
  EXPECT_EQ(*m_.machine().drives().current_directory('D'), "UTIL");
  EXPECT_EQ(m_.machine().drives().current_drive(), 'C');
}

TEST_F(ExaminePathTest, NotReadyDriveIsACriticalErrorWithoutAPrompt) {
  m_.restart({"DOS_DRIVE_Q=" + m_.host("gone")});
  dos::InterruptTable& table = m_.machine().arena().interrupts;
  int outer_calls = 0;
  const dos::FarPtr outer = table.install_handler([&](dos::Registers& regs) {
    ++outer_calls;
    regs.set_al(dos::InterruptTable::kCriticalFail);
  });
  table.set_vector(dos::InterruptTable::kCriticalError, outer);

  for (const char* path : {"Q:\\X", "Q:", "q:..\\X.EXE"}) {
    std::string full = "stale";
    EXPECT_EQ(examine(path, full), -6) << path;
    EXPECT_EQ(full, "") << path;
    EXPECT_EQ(m_.state().critical_error_seen, 1) << path;
    EXPECT_EQ(table.get_vector(dos::InterruptTable::kCriticalError), outer) << path;
  }
  // Only the examination's own handler saw the errors; the one in force
  // before takes the next.
  EXPECT_EQ(outer_calls, 0);
  std::string full;
  EXPECT_EQ(examine("pkzip", full), 0x0004);
  EXPECT_EQ(m_.state().critical_error_seen, 0);
  EXPECT_EQ(m_.machine().drives().current_directory('Q').error(), dos::Error::not_ready);
  EXPECT_EQ(outer_calls, 1);
}

TEST_F(ExaminePathTest, FillsTheParts) {
  std::string full;
  ASSERT_EQ(examine("  c:..\\work\\longfilename.text", full), 0x001E);
  EXPECT_EQ(parts_.drive, "C:");
  EXPECT_EQ(parts_.directory, "\\WORK\\");
  EXPECT_EQ(parts_.name, "longfile");
  EXPECT_EQ(parts_.extension, ".tex");
  EXPECT_EQ(full, "C:\\WORK\\longfile.tex");
}

}  // namespace
