/*
 * Checks how the program's argument list becomes an upper-cased base and a highest line number,
 * without running the program or touching a disk. The number is parsed first on its own, then as
 * part of a whole argument list, and last used to work out the longest directory name.
 */
#include "zymdir/arguments.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ZymdirArguments, LineNumberIsTheDecimalIntegerAtTheStart) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {"16", 16},          {"5x", 5},      {" 7", 7},         {"+4", 4},
      {"-3", -3},          {"007", 7},     {"2147483647", INT_MAX},
      {"", std::nullopt},  {"abc", std::nullopt},  {"x5", std::nullopt},
      {"-", std::nullopt}, {"+-1", std::nullopt},  {"2147483648", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(zymdir::parse_line_number(c.text), c.value) << '"' << c.text << '"';
}

TEST(ZymdirArguments, BaseIsUpperCasedWithOneTrailingBackslashRemoved) {
  struct Case {
    std::string arg;
    std::string base;
  };
  const Case cases[] = {
      {"c:\\zym", "C:\\ZYM"},
      {"f:\\dl\\", "F:\\DL"},
      {"f:\\dl\\\\", "F:\\DL\\"},
      {"r:", "R:"},
      {"r:\\", "R:"},
      {"d:/Dl/", "D:/DL/"},  // only a backslash is taken off
  };
  // The third argument is surplus and must not spoil the check.
  for (const Case& c : cases) {
    const std::vector<std::string> args = {c.arg, "2", "extra"};
    zymdir::Arguments a = zymdir::parse_arguments(args);
    EXPECT_EQ(a.check, zymdir::ArgumentCheck::ok) << c.arg;
    EXPECT_EQ(a.base, c.base) << c.arg;
    EXPECT_EQ(a.highest_line, 2) << c.arg;
  }
}

TEST(ZymdirArguments, LongestNameCountsTheHighestLineNumber) {
  // The base has 6 characters; a backslash and the two digits of 16 make 9. A negative number adds
  // nothing, so the base alone counts.
  EXPECT_EQ(zymdir::longest_name_length("C:\\ZYM", 16), 9u);
  EXPECT_EQ(zymdir::longest_name_length("C:\\ZYM", 9), 8u);
  EXPECT_EQ(zymdir::longest_name_length("C:\\ZYM", 100000), 13u);
  EXPECT_EQ(zymdir::longest_name_length("C:\\ZYM", -5), 6u);
  EXPECT_EQ(zymdir::longest_name_length("C:\\ZYM", INT_MAX), 17u);
}

}  // namespace
