// The configuration file and the exam table.
#include <gtest/gtest.h>

#include <optional>

#include "service/exam_table.h"
#include "service/swap_setting.h"
#include "tests/support/service_fixture.h"

namespace {

using zymlan::ConfigLine;

TEST(ConfigLineTest, LinesAndWhatTheyGive) {
  struct Case { std::string line; ConfigLine::Kind kind; std::string ext, command; };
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

TEST(ExamTableTest, FirstRowInTheLastFiveCharacters) {
  std::vector<zymlan::ExamEntry> table = zymlan::builtin_exam_rows();
  struct Case { const char* function_string; int row; };
  for (Case c : {Case{"EXAM D:\\DL\\FILE.ARJ", 2}, Case{"EXAM D:\\DL\\FILEZIP", 0}, Case{"EXAM D:\\DL\\FILE.XYZ", -1},
                 Case{"EXAM D:\\ZIP\\FILE", -1}, Case{"ARC", 3}}) {
    std::optional<size_t> row = zymlan::find_exam_entry(table, c.function_string);
    EXPECT_EQ(row ? static_cast<int>(*row) : -1, c.row) << c.function_string;
  }
  std::vector<zymlan::ExamEntry> configured = {{"zip", "a"}, {"*", "any"}};
  EXPECT_EQ(zymlan::find_exam_entry(configured, "EXAM X.ZIP"), 0u);
  EXPECT_EQ(configured[0].extension, "ZIP");  // upper-cased in place
  EXPECT_EQ(zymlan::find_exam_entry(configured, "EXAM X.RAR"), 1u);
}

class ConfigFileTest : public ::testing::Test {
 protected:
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

TEST_F(ConfigFileTest, NoFileOrADirectoryKeepsTheBuiltInRows) {
  test::make_dir(f.dir / "Zymlan.Cfg");
  std::string out = start_with("unrelated.txt", "");
  EXPECT_EQ(f.service->exam_table().size(), 5u);
  EXPECT_NE(out.find(" ZIP pkzip -v\r\n LZH lha l\r\n ARJ arj l\r\n ARC arc v\r\n AR7 arc v"), std::string::npos);
}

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
  for (int i = 0; i < 65; ++i) content += "exam e" + std::to_string(i % 10) + " lister " + std::to_string(i) + "\n";
  content = "exam big " + std::string(128, 'c') + "\n" + content;
  content += "exam x " + std::string(600, 'y') + "\n";  // read in pieces of 511
  std::string out = start_with("Zymlan.Cfg", content);
  EXPECT_EQ(f.service->exam_table().size(), 63u);
  EXPECT_EQ(f.service->exam_table()[62].command, "lister 62");
  EXPECT_NE(out.find("Exam command longer than 127 characters. Discarding:\r\n exam big ccc"), std::string::npos);
  EXPECT_NE(out.find("Too many Exam definitions. Discarding:\r\n exam e3 lister 63"), std::string::npos);
  EXPECT_NE(out.find("Too many Exam definitions. Discarding:\r\n exam e4 lister 64"), std::string::npos);
}

TEST(SwapSettingTest, DecimalOrHexSixteenBitsAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<uint16_t> value;
  };
  const Case cases[] = {
      {"7", 7},           {"0", 0},       {"65535", 0xFFFF}, {"0x0017", 0x17},   {"0X8000", 0x8000},
      {"0xffff", 0xFFFF}, {"seven", {}},  {"-1", {}},        {"+7", {}},         {"65536", {}},
      {"0x10000", {}},    {"7 8", {}},    {"", {}},          {"0x", {}},         {"7h", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(zymlan::parse_swap_setting(c.text), c.value) << c.text;
}

TEST_F(ConfigFileTest, BadSwapLinesAreToldAndGoodOnesAreNot) {
  struct Case {
    const char* config;
    bool told;
  };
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

class LogTest : public ::testing::Test {
 protected:
  test::ServiceFixture f;
};

TEST_F(LogTest, LinesAreAppendedInDosText) {
  test::write_file(f.dir / "ZYM.LOG", "old line\r\n");
  ASSERT_TRUE(f.start({"R:\\", "w:\\zym.log", "/V", "/T0"}));
  f.request("LANA7.REQ", "STATS");
  f.poll();
  EXPECT_EQ(test::read_file(f.dir / "ZYM.LOG"),
            "old line\r\n00 12/22/26 09:05:07 Startup ZYMLAN v1.00\r\n07 12/22/26 09:05:07 STATS\r\n");
}

TEST_F(LogTest, NoPathNoLog) {
  ASSERT_TRUE(f.start());
  f.service->write_log_line("X");
  EXPECT_EQ(f.take_output().find("log"), std::string::npos);
}

TEST_F(LogTest, FailuresAreShownAndTheServiceGoesOn) {
  test::make_dir(f.dir / "RO");
  ASSERT_EQ(chmod((f.dir / "RO").c_str(), 0555), 0);
  dos::Result<dos::File> other_writer =
      f.machine->files().open("W:\\HELD.LOG", {dos::Access::write, dos::Share::deny_write, true});
  ASSERT_TRUE(other_writer.ok());
  struct Case { std::string path; const char* text; };
  const Case cases[] = {
      {"W:\\NODIR\\ZYM.LOG", "Error opening log file 'W:\\NODIR\\ZYM.LOG' - Path not found\r\n"},
      {"W:\\ZYM|1.LOG", "Error opening log file 'W:\\ZYM|1.LOG' - Path not found\r\n"},
      {"W:\\RO\\ZYM.LOG", "Error opening log file 'W:\\RO\\ZYM.LOG' - Permission denied\r\n"},
      {"W:\\HELD.LOG", "Error opening log file 'W:\\HELD.LOG' - Permission denied\r\n"},
  };
  for (const Case& c : cases) {
    // One service at a time: the request directory takes only one.
    zymlan::Service service(*f.machine, *f.screen);
    service.busy_wait = std::chrono::milliseconds(0);
    ASSERT_TRUE(service.start({"R:\\", c.path, "/V", "/T0"}));
    EXPECT_NE(f.take_output().find(c.text), std::string::npos) << c.path;
    f.request("LAN05.REQ", "STATS");
    service.poll();
    EXPECT_TRUE(test::exists(f.req + "/LAN05.RSP")) << c.path;
    std::remove((f.req + "/LAN05.RSP").c_str());
  }
}

}  // namespace
