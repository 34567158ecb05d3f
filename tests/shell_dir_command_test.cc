// DIR's switches: /W /P /B /S /O /A /L, and DIRCMD.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/support/shell_machine.h"

namespace {

class ShellDirTest : public ::testing::Test {
 protected:
  // D:\DL with two files and SUB\DEEP below it; stamps in UTC, the
  // machine's local time.
  void SetUp() override {
    m_.file("DDRIVE/DL/BIG.ZIP", std::string(300, 'z'));
    m_.file("DDRIVE/DL/a.txt", "12345");
    m_.file("DDRIVE/DL/SUB/NOTE.TXT", "1");
    m_.file("DDRIVE/DL/SUB/DEEP/OLD.TXT", "22");
    std::filesystem::permissions(m_.host("DDRIVE/DL/a.txt"), std::filesystem::perms{0444});
    test::set_utc_stamp(m_.host("DDRIVE/DL/BIG.ZIP"), 1994, 3, 10, 18, 22);
    test::set_utc_stamp(m_.host("DDRIVE/DL/a.txt"), 2001, 12, 1, 0, 5);
    for (const char* dir : {"DDRIVE/DL/SUB/DEEP/OLD.TXT", "DDRIVE/DL/SUB/NOTE.TXT", "DDRIVE/DL/SUB/DEEP",
                            "DDRIVE/DL/SUB", "DDRIVE/DL", "DDRIVE"})
      test::set_utc_stamp(m_.host(dir), 2024, 1, 31, 9, 40);
  }

  test::ShellMachine m_;
};

TEST_F(ShellDirTest, BareSortedAndFilteredListings) {
  struct Case {
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"dir /b D:\\DL", "A.TXT\r\nBIG.ZIP\r\nSUB\r\n"},
      {"dir D:\\DL /b /l", "a.txt\r\nbig.zip\r\nsub\r\n"},
      {"dir /b /s D:\\DL\\*.TXT", "D:\\DL\\A.TXT\r\nD:\\DL\\SUB\\NOTE.TXT\r\nD:\\DL\\SUB\\DEEP\\OLD.TXT\r\n"},
      {"dir /s/b D:\\DL",
       "D:\\DL\\A.TXT\r\nD:\\DL\\BIG.ZIP\r\nD:\\DL\\SUB\r\nD:\\DL\\SUB\\DEEP\r\nD:\\DL\\SUB\\NOTE.TXT\r\n"
       "D:\\DL\\SUB\\DEEP\\OLD.TXT\r\n"},
      {"dir /b /os D:\\DL", "SUB\r\nA.TXT\r\nBIG.ZIP\r\n"},
      {"dir /b /o-s D:\\DL", "BIG.ZIP\r\nA.TXT\r\nSUB\r\n"},
      {"dir /b /o:d D:\\DL", "BIG.ZIP\r\nA.TXT\r\nSUB\r\n"},
      {"dir /b /oe D:\\DL", "SUB\r\nA.TXT\r\nBIG.ZIP\r\n"},
      {"dir /b /o-g D:\\DL", "A.TXT\r\nBIG.ZIP\r\nSUB\r\n"},
      {"dir /b /o D:\\DL", "SUB\r\nA.TXT\r\nBIG.ZIP\r\n"},
      {"dir /b /ad D:\\DL", "SUB\r\n"},
      {"dir /b /a-d D:\\DL", "A.TXT\r\nBIG.ZIP\r\n"},
      {"dir /b /a:r D:\\DL", "A.TXT\r\n"},
      {"dir /b /a-r-d D:\\DL", "BIG.ZIP\r\n"},
      {"dir /b D:\\DL\\*.none", "File not found\r\n"},
      {"dir /q", "Invalid switch - /q\r\n"},
      {"dir /wq", "Invalid switch - /wq\r\n"},
      {"dir /a:x", "Parameter format not correct - x\r\n"},
      {"dir /o:z", "Parameter format not correct - z\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(m_.run(c.line).out, c.out) << c.line;

  // DIRCMD's switches come first; the command's own can turn them off.
  m_.restart({"DIRCMD=/B /O-N"});
  EXPECT_EQ(m_.run("dir D:\\DL").out, "SUB\r\nBIG.ZIP\r\nA.TXT\r\n");
  EXPECT_EQ(m_.run("dir /-b /on D:\\DL").out.substr(0, 35), "\r\n Volume in drive D has no label\r\n");
}

TEST_F(ShellDirTest, SubdirectoriesWideAndTotals) {
  const std::string out = m_.run("dir /s D:\\DL\\*.TXT").out;
  const std::string listing =
      "\r\n Volume in drive D has no label\r\n"
      " Directory of D:\\DL\r\n\r\n"
      "A        TXT         5 12-01-01  12:05a\r\n"
      "        1 file(s)          5 bytes\r\n\r\n"
      " Directory of D:\\DL\\SUB\r\n\r\n"
      "NOTE     TXT         1 01-31-24   9:40a\r\n"
      "        1 file(s)          1 bytes\r\n\r\n"
      " Directory of D:\\DL\\SUB\\DEEP\r\n\r\n"
      "OLD      TXT         2 01-31-24   9:40a\r\n"
      "        1 file(s)          2 bytes\r\n\r\n"
      "Total files listed:\r\n"
      "        3 file(s)          8 bytes\r\n";
  ASSERT_EQ(out.substr(0, listing.size()), listing);
  EXPECT_TRUE(std::regex_match(out.substr(listing.size()), std::regex(" +[0-9]+ bytes free\r\n")));

  // A host link back up the tree is listed once, not without end.
  std::filesystem::create_directory_symlink("..", m_.host("DDRIVE/DL/SUB/DEEP/UP"));
  EXPECT_EQ(m_.run("dir /s /b D:\\DL\\SUB\\DEEP").out, "D:\\DL\\SUB\\DEEP\\OLD.TXT\r\nD:\\DL\\SUB\\DEEP\\UP\r\n"
            "D:\\DL\\SUB\\DEEP\\UP\\DEEP\r\nD:\\DL\\SUB\\DEEP\\UP\\NOTE.TXT\r\n");

  const std::string wide = m_.run("dir /w D:\\DL").out;
  const std::string rows =
      " Directory of D:\\DL\r\n\r\n"
      "[.]             [..]            A.TXT           BIG.ZIP         [SUB]           \r\n"
      "        5 file(s)        305 bytes\r\n";
  EXPECT_NE(wide.find(rows), std::string::npos) << wide;
}

TEST_F(ShellDirTest, PauseAfterEachScreenfulDoesNotWaitAtEndOfInput) {
  std::string names;
  for (char c = 'A'; c < 'A' + 26; ++c) {
    m_.file("WORK/" + std::string(1, c));
    names += std::string(1, c) + "\r\n";
  }
  const std::string pause = "Press any key to continue . . .\r\n\r\n(continuing C:\\WORK)\r\n";
  const std::string want = names.substr(0, 23 * 3) + pause + names.substr(23 * 3);
  EXPECT_EQ(m_.run("dir /b /p").out, want);
  EXPECT_EQ(m_.run("echo key| dir /b /p").out, want);
  EXPECT_EQ(m_.run("dir /b /p /-p").out, names);
}

}  // namespace
