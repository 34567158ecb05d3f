// DATE, TIME, VOL, BREAK, VERIFY, PROMPT, TRUENAME and CLS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <regex>

#include "dos/shell/interpreter.h"
#include "tests/support/shell_machine.h"

namespace {

class ShellSystemCommandsTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

TEST_F(ShellSystemCommandsTest, DateAndTimeShowTheClockAndDoNotWaitAtEndOfInput) {
  const std::string date = "Current date is (Sun|Mon|Tue|Wed|Thu|Fri|Sat) \\d\\d-\\d\\d-\\d{4}\r\n";
  const std::string time = "Current time is [ 1]\\d:\\d\\d:\\d\\d\\.\\d\\d[ap]\r\n";
  m_.file("WORK/ANSWERS.TXT", "99-99-99\r\n\r\n");
  m_.file("WORK/GOOD.TXT", "12-24-26\r\n");
  struct Case {
    const char* line;
    std::string pattern;
  };
  const Case cases[] = {
      {"date", date + "Enter new date \\(mm-dd-yy\\): \r\n"},
      {"time", time + "Enter new time: \r\n"},
      // Answers echoed; a wrong one asks again, an empty one ends.
      {"date <ANSWERS.TXT", date + "Enter new date \\(mm-dd-yy\\): 99-99-99\r\nInvalid date\r\n"
                                   "Enter new date \\(mm-dd-yy\\): \r\n"},
      {"date <GOOD.TXT", date + "Enter new date \\(mm-dd-yy\\): 12-24-26\r\n"},
      {"date 12-24-26", ""},
      {"time 13:05", ""},
      {"date 2-30-26", "Invalid date\r\nEnter new date \\(mm-dd-yy\\): \r\n"},
      {"time 25:00", "Invalid time\r\nEnter new time: \r\n"},
  };
  for (const Case& c : cases) {
    const std::string out = m_.run(c.line).out;
    EXPECT_TRUE(std::regex_match(out, std::regex(c.pattern))) << c.line << ": " << out;
  }
}

TEST_F(ShellSystemCommandsTest, SettingsVolumeAndFullNames) {
  m_.file("WORK/SET.BAT",
          "@echo off\r\nbreak\r\nbreak on\r\nbreak\r\nverify OFF\r\nverify\r\nverify maybe\r\n");
  EXPECT_EQ(m_.run("set.bat").out, "BREAK is off\r\nBREAK is on\r\nVERIFY is off\r\nMust specify ON or OFF\r\n");

  // The prompt that an echoed batch line shows follows PROMPT.
  m_.file("WORK/PR.BAT", "prompt $n$g\r\necho x\r\nprompt\r\necho y\r\n");
  EXPECT_EQ(m_.run("pr").out,
            "\r\nC:\\WORK>prompt $n$g\r\n"
            "\r\nC>echo x\r\nx\r\n"
            "\r\nC>prompt\r\n"
            "\r\nC:\\WORK>echo y\r\ny\r\n");

  m_.file("WORK/SUB/F.TXT");
  struct Case {
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"vol", "\r\n Volume in drive C has no label\r\n"},
      {"vol d:", "\r\n Volume in drive D has no label\r\n"},
      {"vol q:", "Invalid drive specification\r\n"},
      {"truename", "C:\\WORK\r\n"},
      {"truename sub\\..\\sub/f.txt", "C:\\WORK\\SUB\\F.TXT\r\n"},
      {"truename d:new.txt", "D:\\NEW.TXT\r\n"},
      {"truename \\NODIR\\X", "Path not found\r\n"},
      {"truename q:x", "Invalid drive specification\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(m_.run(c.line).out, c.out) << c.line;
}

TEST_F(ShellSystemCommandsTest, ClsClearsATerminalAndWritesNothingIntoAFile) {
  m_.run("cls >CLS.TXT");
  EXPECT_EQ(m_.read("WORK/CLS.TXT"), "");

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  dos::shell::Interpreter shell(m_.machine());
  shell.execute("cls", dos::shell::Io{-1, slave, slave, false});
  char buffer[256] = {};
  pollfd ready{master, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 5000), 1);
  const ssize_t n = ::read(master, buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(buffer[0], '\x1b');
  ::close(slave);
  ::close(master);
}

}  // namespace
