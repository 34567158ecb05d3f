// DATE and TIME.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/shell_machine.h"

namespace {

class ShellClockCommandsTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

TEST_F(ShellClockCommandsTest, DateAndTimeShowTheClockAndDoNotWaitAtEndOfInput) {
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

}  // namespace
