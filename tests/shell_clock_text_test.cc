// The date and time texts of DATE, TIME and the prompt, and what those
// commands take as a new value.
#include "dos/shell/clock_text.h"

#include <gtest/gtest.h>

#include "dos/shell/prompt.h"

namespace {

using dos::DateTime;

TEST(ShellClockTextTest, ShownInTheDosForms) {
  const DateTime night{2026, 12, 24, 0, 5, 9, 7};
  const DateTime noon{2000, 2, 29, 12, 0, 0, 99};
  const DateTime evening{1980, 1, 1, 23, 59, 59, 0};
  EXPECT_EQ(dos::shell::date_shown(night), "Thu 12-24-2026");
  EXPECT_EQ(dos::shell::date_shown(noon), "Tue 02-29-2000");
  EXPECT_EQ(dos::shell::date_shown(evening), "Tue 01-01-1980");
  EXPECT_EQ(dos::shell::time_shown(night), "12:05:09.07a");
  EXPECT_EQ(dos::shell::time_shown(noon), "12:00:00.99p");
  EXPECT_EQ(dos::shell::time_shown(evening), "11:59:59.00p");
  EXPECT_EQ(dos::shell::time_shown(evening, false), "23:59:59.00");

  dos::shell::PromptFacts facts{"C:\\WORK", 'C', night};
  EXPECT_EQ(dos::shell::expand_prompt("$P$G", facts), "C:\\WORK>");
  EXPECT_EQ(dos::shell::expand_prompt("$n$q$l$b$$$_$x$", facts), "C=<|$\n");
  EXPECT_EQ(dos::shell::expand_prompt("[$d $t] $v", facts), "[Thu 12-24-2026  0:05:09.07] DOS Version 5.00");
}

TEST(ShellClockTextTest, NewValuesAreCheckedAsDosChecksThem) {
  struct DateCase {
    const char* text;
    bool valid;
  };
  const DateCase dates[] = {
      {"12-24-26", true}, {"2/29/2000", true}, {"1.1.80", true},  {" 12-31-2099 ", true},
      {"2-29-2001", false}, {"13-1-26", false}, {"1-32-26", false}, {"1-1", false},
      {"1-1-1979", false},  {"1-1-26-1", false}, {"a-b-c", false},  {"", false},
  };
  for (const DateCase& c : dates) EXPECT_EQ(dos::shell::parse_date(c.text).has_value(), c.valid) << c.text;
  EXPECT_EQ(dos::shell::parse_date("1-2-79")->year, 2079);
  EXPECT_EQ(dos::shell::parse_date("1-2-80")->year, 1980);

  const DateCase times[] = {
      {"13", true},     {"13:05", true}, {"1:2:3.4", true}, {"12:00a", true}, {"11:59:59.99p", true},
      {"24:00", false}, {"1:60", false}, {"13p", false},    {"0a", false},    {"1:2:3:4:5", false},
      {"1::2", false},  {"x", false},
  };
  for (const DateCase& c : times) EXPECT_EQ(dos::shell::parse_time(c.text).has_value(), c.valid) << c.text;
  EXPECT_EQ(dos::shell::parse_time("12:30a")->hour, 0);
  EXPECT_EQ(dos::shell::parse_time("1:30p")->hour, 13);
}

}  // namespace
