// The built-in interpreter end to end: dos::system() starts the real
// Z:\COMMAND.COM, as the service's commands do.
#include <gtest/gtest.h>

#include <regex>

#include "dos/process.h"
#include "tests/support/shell_machine.h"

namespace {

void stamp(const std::string& path, int year, int month, int day, int hour, int minute) {
  test::set_utc_stamp(path, year, month, day, hour, minute);
}

class ShellSystemTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

TEST_F(ShellSystemTest, EchoOfAnUnknownArchiveGoesIntoTheResponseTemporary) {
  test::make_dir(m_.host("REQ"));
  EXPECT_EQ(dos::system(m_.machine(), "echo Unknown archive type - D:\\DL\\FILE.XYZ >C:\\REQ\\LAN05.$$3"), 0);
  // The blank before '>' belongs to the echoed text, as in DOS.
  EXPECT_EQ(m_.read("REQ/LAN05.$$3"), "Unknown archive type - D:\\DL\\FILE.XYZ \r\n");
}

TEST_F(ShellSystemTest, DirGivesTheDosListing) {
  m_.file("DDRIVE/DL/FILE.ZIP", std::string(1234, 'z'));
  m_.file("DDRIVE/DL/readme", "hello");
  m_.file("DDRIVE/DL/a long name.txt", "1");  // not an 8.3 name: an alias
  test::make_dir(m_.host("DDRIVE/DL/OLD"));
  stamp(m_.host("DDRIVE/DL/FILE.ZIP"), 1994, 3, 10, 18, 22);
  stamp(m_.host("DDRIVE/DL/a long name.txt"), 1994, 3, 10, 18, 22);
  stamp(m_.host("DDRIVE/DL/readme"), 2001, 12, 1, 0, 5);
  stamp(m_.host("DDRIVE/DL/OLD"), 1999, 7, 4, 12, 0);
  stamp(m_.host("DDRIVE/DL"), 2024, 1, 31, 9, 41);
  stamp(m_.host("DDRIVE"), 2024, 1, 31, 9, 40);

  EXPECT_EQ(dos::system(m_.machine(), "DIR D:\\DL >C:\\LIST.TXT"), 0);
  const std::string listing = m_.read("LIST.TXT");
  const std::string head =
      "\r\n"
      " Volume in drive D has no label\r\n"
      " Directory of D:\\DL\r\n"
      "\r\n"
      ".            <DIR>     01-31-24   9:41a\r\n"
      "..           <DIR>     01-31-24   9:40a\r\n"
      "AL~LQ04Z TXT         1 03-10-94   6:22p\r\n"
      "FILE     ZIP      1234 03-10-94   6:22p\r\n"
      "OLD          <DIR>     07-04-99  12:00p\r\n"
      "README               5 12-01-01  12:05a\r\n"
      "        6 file(s)       1240 bytes\r\n";
  ASSERT_EQ(listing.substr(0, head.size()), head);
  // The free space, right-aligned under the byte count.
  const std::string last = listing.substr(head.size());
  EXPECT_TRUE(std::regex_match(last, std::regex(" +[0-9]+ bytes free\r\n"))) << last;
  EXPECT_EQ(last.find(" bytes"), 28u) << last;
}

TEST_F(ShellSystemTest, HostProgramAlongPathGetsTheHostPathOfADosPath) {
  m_.file("DDRIVE/DL/FILE.ZIP");
  m_.restart({"ARGV_DUMP_TEXT=" + m_.host("WORK") + "/\n"});
  EXPECT_EQ(dos::system(m_.machine(), "argv_dump D:\\DL\\FILE.ZIP /v >C:\\OUT.TXT"), 0);
  // It got the host path; written into the answer, it is the DOS path again
  // (the working directory was no argument and stays as it is).
  EXPECT_EQ(m_.read("OUT.TXT"), "cwd=" + m_.host("WORK") + "\r\narg=D:\\DL\\FILE.ZIP\r\narg=/v\r\n" +
                                    m_.host("WORK") + "/\r\n");
}

TEST_F(ShellSystemTest, ComspecWithOptionsStillRunsTheLine) {
  m_.restart({"COMSPEC=Z:\\COMMAND.COM /E:1024 /P"});
  EXPECT_EQ(dos::system(m_.machine(), "echo with options >C:\\OUT.TXT"), 0);
  EXPECT_EQ(m_.read("OUT.TXT"), "with options \r\n");
}

TEST_F(ShellSystemTest, ErrorlevelIsTheResult) {
  m_.restart({"ARGV_DUMP_EXIT=7"});
  EXPECT_EQ(dos::system(m_.machine(), "argv_dump >NUL"), 7);
}

}  // namespace
