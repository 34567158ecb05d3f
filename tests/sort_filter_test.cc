// SORT's order (the collating sequence of code page 437, columns, reverse)
// and Z:\SORT.EXE run by the interpreter against what MS-DOS 5's SORT
// prints.
#include "dos/programs/sort_filter.h"

#include <gtest/gtest.h>

#include "tests/support/shell_machine.h"

namespace {

using Lines = std::vector<std::string>;

TEST(SortLinesTest, OrderOfTheCollatingSequence) {
  struct Case {
    Lines in;
    size_t column;
    bool reverse;
    Lines out;
  };
  const Case cases[] = {
      // Case does not count; lines that weigh alike keep their order, and
      // /R gives the whole order backwards.
      {{"b", "A", "c", "a", "B"}, 1, false, {"A", "a", "b", "B", "c"}},
      {{"b", "A", "c", "a", "B"}, 1, true, {"c", "B", "b", "a", "A"}},
      // Accented letters weigh as their base letters, ß as S.
      {{"\x82t\x82", "ete", "Ezra", "eta"}, 1, false, {"eta", "\x82t\x82", "ete", "Ezra"}},
      {{"mat", "ma\xe1", "mas"}, 1, false, {"ma\xe1", "mas", "mat"}},
      {{"\x9a" "ber", "Uber", "Tor", "Vase"}, 1, false, {"Tor", "\x9a" "ber", "Uber", "Vase"}},
      // The currency signs weigh as $; [ and _ come after the letters.
      {{"\x9c" "5", "$3", "#1"}, 1, false, {"#1", "$3", "\x9c" "5"}},
      {{"[x", "_u", "Zed", "abc"}, 1, false, {"abc", "Zed", "[x", "_u"}},
      // Digits are characters like the others.
      {{"10", "9", "100"}, 1, false, {"10", "100", "9"}},
      // A line that ends before the column weighs as 256 blanks: after a
      // shorter run of blanks and control characters, before the letters.
      {{"B", "", "  ", "\tx", "A"}, 1, false, {"\tx", "  ", "", "A", "B"}},
      {{"abcdZ", "ab", "abcdA"}, 5, false, {"ab", "abcdA", "abcdZ"}},
      {{"a c", "b a", "c b"}, 3, false, {"b a", "c b", "a c"}},
      {{"a c", "b a", "c b"}, 3, true, {"a c", "c b", "b a"}},
      // The shorter of two lines that agree as far as it goes is the lighter.
      {{"abc", "ab", "abcd"}, 1, false, {"ab", "abc", "abcd"}},
      {{}, 1, false, {}},
  };
  for (const Case& c : cases) {
    Lines lines = c.in;
    dos::programs::sort_lines(lines, c.column, c.reverse);
    EXPECT_EQ(lines, c.out) << c.in.size() << " lines from column " << c.column << (c.reverse ? " reversed" : "");
  }
}

class SortFilterTest : public ::testing::Test {
 protected:
  SortFilterTest() {
    m_.file("WORK/NAMES.TXT", "delta\r\nAlpha\r\ncharlie\r\nBravo\r\nalpha\r\n");
    m_.file("WORK/LF.TXT", "b\na\nc");
    m_.file("WORK/ZTEXT.TXT", "b\r\na\r\n\x1a" "0 never\r\n");
    m_.file("WORK/COLUMNS.TXT", "1 zulu\r\n2 yankee\r\n3 xray\r\n");
    m_.file("DDRIVE/DL/FILES.BBS", "ZIP.ZIP\r\nARC.ARC\r\n");
  }

  test::ShellMachine m_;
};

TEST_F(SortFilterTest, StandardInputSortedOntoStandardOutput) {
  struct Case {
    std::string line;
    std::string out;
  };
  const Case cases[] = {
      {"SORT < NAMES.TXT", "Alpha\r\nalpha\r\nBravo\r\ncharlie\r\ndelta\r\n"},
      {"sort /r < names.txt", "delta\r\ncharlie\r\nBravo\r\nalpha\r\nAlpha\r\n"},
      {"SORT /+3 < COLUMNS.TXT", "3 xray\r\n2 yankee\r\n1 zulu\r\n"},
      {"SORT /+3 /R < COLUMNS.TXT", "1 zulu\r\n2 yankee\r\n3 xray\r\n"},
      {"SORT /R/+3 < COLUMNS.TXT", "1 zulu\r\n2 yankee\r\n3 xray\r\n"},
      {"SORT /+65535 < COLUMNS.TXT", "1 zulu\r\n2 yankee\r\n3 xray\r\n"},
      // LF alone ends a line too, the last line gets its CR LF, and a
      // Ctrl-Z ends the text.
      {"SORT < LF.TXT", "a\r\nb\r\nc\r\n"},
      {"SORT < ZTEXT.TXT", "a\r\nb\r\n"},
      {"SORT < D:\\DL\\FILES.BBS", "ARC.ARC\r\nZIP.ZIP\r\n"},
      {"TYPE NAMES.TXT | SORT", "Alpha\r\nalpha\r\nBravo\r\ncharlie\r\ndelta\r\n"},
      {"DIR /B | SORT /R", "ZTEXT.TXT\r\nNAMES.TXT\r\nLF.TXT\r\nCOLUMNS.TXT\r\n"},
      {"SORT < NUL", ""},
      {"SORT", ""},
  };
  for (const Case& c : cases) {
    test::ShellOutput r = m_.run(c.line);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, "") << c.line;
    EXPECT_EQ(r.errorlevel, 0) << c.line;
  }
  m_.run("SORT < NAMES.TXT > SORTED.TXT");
  EXPECT_EQ(m_.read("WORK/SORTED.TXT"), "Alpha\r\nalpha\r\nBravo\r\ncharlie\r\ndelta\r\n");
}

TEST_F(SortFilterTest, ACommandTailItCannotTake) {
  struct Case {
    std::string line;
    std::string err;
  };
  const Case cases[] = {
      {"SORT /X < NAMES.TXT", "SORT: Invalid switch\r\n"},
      {"SORT /RR < NAMES.TXT", "SORT: Invalid switch\r\n"},
      {"SORT NAMES.TXT", "SORT: Too many parameters\r\n"},
      {"SORT /+0 < NAMES.TXT", "SORT: Parameter value not in allowed range\r\n"},
      {"SORT /+65536 < NAMES.TXT", "SORT: Parameter value not in allowed range\r\n"},
      {"SORT /+99999999999999999999 < NAMES.TXT", "SORT: Parameter value not in allowed range\r\n"},
      {"SORT /+ < NAMES.TXT", "SORT: Parameter format not correct\r\n"},
      {"SORT /+x < NAMES.TXT", "SORT: Parameter format not correct\r\n"},
      {"SORT /+-1 < NAMES.TXT", "SORT: Parameter format not correct\r\n"},
  };
  for (const Case& c : cases) {
    test::ShellOutput r = m_.run(c.line);
    EXPECT_EQ(r.out, "") << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_EQ(r.errorlevel, 1) << c.line;
  }
  test::ShellOutput help = m_.run("SORT /?");
  EXPECT_EQ(help.out.substr(0, 18), "Sorts input and wr");
  EXPECT_EQ(help.errorlevel, 0);
}

}  // namespace
