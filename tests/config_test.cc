// The configuration file: its lines, the exam rows and the swap setting.
#include <gtest/gtest.h>

#include "service/exam_table.h"
#include "tests/support/service_fixture.h"

namespace {

using zymlan::ConfigLine;

TEST(ConfigLineTest, LinesAndWhatTheyGive) {
  struct Case { std::string line; ConfigLine::Kind kind; std::string ext, command; };
  // A keyword need only begin with exam, so examine works too. The extension loses its leading dot
  // and is cut to three characters, ZIPPY to ZIP, but keeps its case. A row lacking its extension
  // or command is still of kind exam, with empty fields.
  const Case cases[] = {
      {"exam .ZIP pkunzip -v", ConfigLine::Kind::exam, "ZIP", "pkunzip -v"},
      {"exam arj arj l", ConfigLine::Kind::exam, "arj", "arj l"},
      {"   ; exam zip x", ConfigLine::Kind::ignored, "", ""},
      {"* exam", ConfigLine::Kind::ignored, "", ""},
      {"%exam zip x", ConfigLine::Kind::ignored, "", ""},
      {"EXAM ZIPPY  list it  \r\n", ConfigLine::Kind::exam, "ZIP", "list it"},
      {"exam * myview", ConfigLine::Kind::exam, "*", "myview"},
      {"examine ZIP unzip -l", ConfigLine::Kind::exam, "ZIP", "unzip -l"},
      {"\texam\tlzh\tlha l\t", ConfigLine::Kind::exam, "lzh", "lha l"},
      {"exam", ConfigLine::Kind::exam, "", ""},
      {"exam .", ConfigLine::Kind::exam, "", ""},
      {"exam . lister", ConfigLine::Kind::exam, "", "lister"},
      {"swap 1", ConfigLine::Kind::swap, "", ""},
      {"other exam zip", ConfigLine::Kind::ignored, "", ""},
      {"", ConfigLine::Kind::ignored, "", ""},
  };
  for (const Case& c : cases) {
    ConfigLine parsed = zymlan::parse_config_line(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    EXPECT_EQ(parsed.entry.extension, c.ext) << c.line;
    EXPECT_EQ(parsed.entry.command, c.command) << c.line;
  }
}

class ConfigFileTest : public ::testing::Test {
 protected:
  // The file is written first because the service reads it while starting. EXPECT_TRUE is used
  // since gtest's ASSERT macros cannot return from a function that gives back a value.
  std::string start_with(const std::string& name, const std::string& content) {
    test::write_file(f.dir / name, content);
    EXPECT_TRUE(f.start());
    return f.take_output();
  }
  test::ServiceFixture f;
};

TEST_F(ConfigFileTest, RowsReplaceTheBuiltInOnesAndAreListed) {
  std::string out = start_with("ZYMLAN.CFG", "exam .ZIP pkunzip -v\r\nexam arj arj l\r\n");
  ASSERT_EQ(f.service->exam_table().size(), 2u);
  EXPECT_NE(out.find("Exam file extension translations...\r\n ZIP pkunzip -v\r\n arj arj l\r\n\r\n"), std::string::npos);
}

// A directory bearing the configuration file's name counts as no file, so the five built-in rows
// stay.
TEST_F(ConfigFileTest, NoFileOrADirectoryKeepsTheBuiltInRows) {
  test::make_dir(f.dir / "Zymlan.Cfg");
  std::string out = start_with("unrelated.txt", "");
  EXPECT_EQ(f.service->exam_table().size(), 5u);
  EXPECT_NE(out.find(" ZIP pkzip -v\r\n LZH lha l\r\n ARJ arj l\r\n ARC arc v\r\n AR7 arc v"), std::string::npos);
}

// In the first fixture both names exist: the new file holds only a comment, yet the table ends up
// empty, with neither the old file's row nor the built-in ones. The second fixture has the old
// name alone, and its row is read.
TEST_F(ConfigFileTest, OldNameIsReadOnlyWhenTheNewOneIsMissing) {
  test::write_file(f.dir / "Zymnfs.Cfg", "exam zoo zoo l\n");
  start_with("zymlan.cfg", "; nothing but a comment\n");
  EXPECT_TRUE(f.service->exam_table().empty());
  test::ServiceFixture g;
  test::write_file(g.dir / "ZYMNFS.CFG", "exam zoo zoo l\n");
  ASSERT_TRUE(g.start());
  ASSERT_EQ(g.service->exam_table().size(), 1u);
  EXPECT_EQ(g.service->exam_table()[0].extension, "zoo");
}

TEST_F(ConfigFileTest, SurplusAndOverlongRowsAreDiscardedWithAMessage) {
  std::string content;
  // The table takes 63 rows, lister 0 to lister 62. The last two are surplus, and their extensions
  // follow from i % 10: 63 gives e3 and 64 gives e4.
  for (int i = 0; i < 65; ++i) content += "exam e" + std::to_string(i % 10) + " lister " + std::to_string(i) + "\n";
  // One character over the limit of 127. It stands first to show that a discarded row takes no
  // place in the table: all 63 rows after it still fit.
  content = "exam big " + std::string(128, 'c') + "\n" + content;
  content += "exam x " + std::string(600, 'y') + "\n";  // read in pieces of 511
  std::string out = start_with("Zymlan.Cfg", content);
  EXPECT_EQ(f.service->exam_table().size(), 63u);
  EXPECT_EQ(f.service->exam_table()[62].command, "lister 62");
  EXPECT_NE(out.find("Exam command longer than 127 characters. Discarding:\r\n exam big ccc"), std::string::npos);
  EXPECT_NE(out.find("Too many Exam definitions. Discarding:\r\n exam e3 lister 63"), std::string::npos);
  EXPECT_NE(out.find("Too many Exam definitions. Discarding:\r\n exam e4 lister 64"), std::string::npos);
}

// Each row gets a fixture of its own, so a message from one configuration cannot show up in the
// output of the next.
TEST_F(ConfigFileTest, BadSwapLinesAreToldAndGoodOnesAreNot) {
  struct Case {
    const char* config;
    bool told;
  };
  // Decimal and hexadecimal numbers pass in either case of the keyword, while a negative one is
  // told. In the third row a good line comes first, and the bad line after it is still reported.
  const Case cases[] = {
      {"swap 7\r\n", false},
      {"SWAP 0x0017\r\n", false},
      {"swap 0x0017\r\nswap junk\r\n", true},
      {"swap -1\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    test::ServiceFixture fixture;
    test::write_file(fixture.dir / "Zymlan.Cfg", c.config);
    ASSERT_TRUE(fixture.start({"R:\\", "/T0"}));
    EXPECT_FALSE(fixture.service->options().full_screen);
    const std::string out = fixture.take_output();
    EXPECT_EQ(out.find("Swap setting is not a number") != std::string::npos, c.told) << out;
  }
}

}  // namespace
