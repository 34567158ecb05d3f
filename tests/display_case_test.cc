/*
 * Runs paths through display_case, which capitalizes the start and what follows a separator and
 * lowers the rest; in A\.X the X after the backslash and dot turns small.
 */
#include "service/display_case.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DisplayCaseTest, RecasesAfterSeparators) {
  struct Case { const char* in; const char* out; };
  for (const Case& c : {Case{"D:\\REQDIR\\LAN*.REQ", "D:\\Reqdir\\Lan*.Req"}, Case{"file.zip", "File.Zip"},
                        Case{"A\\.X", "A\\.x"}, Case{"C:\\", "C:\\"}, Case{"", ""}}) {
    std::string s = c.in;
    EXPECT_EQ(zymlan::display_case(s), c.out);
  }
}

}  // namespace
