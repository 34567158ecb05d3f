// Z:\FIND.EXE run by the interpreter as a DOS user runs it, against what
// MS-DOS 5's FIND prints for the same files.
#include "dos/programs/find_filter.h"

#include <gtest/gtest.h>

#include <memory>

#include "dos/host/faulty_host.h"
#include "tests/support/scratch.h"
#include "tests/support/shell_machine.h"

namespace {

struct Case {
  std::string line;
  std::string out;
  std::string err;
  int errorlevel;
};

constexpr std::string_view kOne = "Apple pie\r\nbanana split\r\napple crumble\r\n\r\nCherry tart\r\n";

class FindFilterTest : public ::testing::Test {
 protected:
  FindFilterTest() {
    m_.file("WORK/ONE.TXT", kOne);
    m_.file("WORK/TWO.TXT", "apple\nno match here\nlast line without end");
    m_.file("WORK/ZTEXT.TXT", "before apple\r\n\x1a" "after apple\r\n");
    m_.file("WORK/QUOTE.TXT", "he said \"hi\"\r\nsay \"hi\" again\r\n");
    m_.file("WORK/ACCENT.TXT", "Caf\x82 au lait\r\nCAFE NOIR\r\nna\x84ve\r\n");
    m_.file("DDRIVE/DL/LIST.TXT", "FILE.ZIP  Download\r\nREADME  text\r\n");
    test::make_dir(m_.host("WORK/SUBDIR"));
  }

  void check(const Case& c) {
    test::ShellOutput r = m_.run(c.line);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_EQ(r.errorlevel, c.errorlevel) << c.line;
  }

  static std::string header(std::string_view name) { return "\r\n---------- " + std::string(name) + "\r\n"; }

  test::ShellMachine m_;
};

TEST_F(FindFilterTest, LinesOfFilesUnderTheirHeaders) {
  const std::string one = header("ONE.TXT");
  const Case cases[] = {
      {"FIND \"apple\" ONE.TXT", one + "apple crumble\r\n", "", 0},
      {"FIND /I \"apple\" ONE.TXT", one + "Apple pie\r\napple crumble\r\n", "", 0},
      {"FIND /V \"apple\" ONE.TXT", one + "Apple pie\r\nbanana split\r\n\r\nCherry tart\r\n", "", 0},
      {"FIND /N \"an\" ONE.TXT", one + "[2]banana split\r\n", "", 0},
      // Empty lines are counted and, not holding the string, shown by /V.
      {"FIND /N /V \"a\" ONE.TXT", one + "[1]Apple pie\r\n[4]\r\n", "", 0},
      {"find \"nothing\" one.txt", one, "", 1},
      // Switches stand anywhere, in either case, joined or apart.
      {"FIND \"apple\" /i ONE.TXT", one + "Apple pie\r\napple crumble\r\n", "", 0},
      {"FIND \"apple\" ONE.TXT /I", one + "Apple pie\r\napple crumble\r\n", "", 0},
      {"FIND /N/I \"apple\" ONE.TXT", one + "[1]Apple pie\r\n[3]apple crumble\r\n", "", 0},
      // A doubled quote stands for one.
      {"FIND \"say \"\"hi\"\"\" QUOTE.TXT", header("QUOTE.TXT") + "say \"hi\" again\r\n", "", 0},
      // /V "" shows every line, "" alone none.
      {"FIND /V \"\" TWO.TXT", header("TWO.TXT") + "apple\r\nno match here\r\nlast line without end\r\n", "", 0},
      {"FIND \"\" ONE.TXT", one, "", 1},
      // Lines ended by LF alone, and a last line without an end, come out as
      // DOS text; a Ctrl-Z ends the text.
      {"FIND \"end\" TWO.TXT", header("TWO.TXT") + "last line without end\r\n", "", 0},
      {"FIND \"apple\" ZTEXT.TXT", header("ZTEXT.TXT") + "before apple\r\n", "", 0},
      // Several files, between blanks, commas or semicolons.
      {"FIND \"apple\" ONE.TXT TWO.TXT", one + "apple crumble\r\n" + header("TWO.TXT") + "apple\r\n", "", 0},
      {"FIND \"apple\" ONE.TXT,TWO.TXT", one + "apple crumble\r\n" + header("TWO.TXT") + "apple\r\n", "", 0},
      {"FIND \"apple\" ONE.TXT;TWO.TXT", one + "apple crumble\r\n" + header("TWO.TXT") + "apple\r\n", "", 0},
      // DOS paths and devices, the name upper-cased as typed.
      {"FIND \"Download\" D:\\DL\\LIST.TXT", header("D:\\DL\\LIST.TXT") + "FILE.ZIP  Download\r\n", "", 0},
      {"FIND \"zz\" d:\\dl\\list.txt", header("D:\\DL\\LIST.TXT"), "", 1},
      // A slash starts a switch, as it does for DOS's programs.
      {"FIND \"zz\" d:/dl/list.txt", "", "FIND: Invalid switch\r\n", 2},
      {"FIND \"x\" NUL", header("NUL"), "", 1},
      {"FIND \"x\" ..\\WORK\\NUL.TXT", header("..\\WORK\\NUL.TXT"), "", 1},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(FindFilterTest, CountsOnly) {
  const Case cases[] = {
      {"FIND /C \"apple\" ONE.TXT", "\r\n---------- ONE.TXT: 1\r\n", "", 0},
      {"FIND /C /I \"apple\" ONE.TXT TWO.TXT", "\r\n---------- ONE.TXT: 2\r\n\r\n---------- TWO.TXT: 1\r\n", "", 0},
      // /C takes the place of /N.
      {"FIND /C /N \"apple\" ONE.TXT", "\r\n---------- ONE.TXT: 1\r\n", "", 0},
      {"FIND /C /V \"\" ONE.TXT", "\r\n---------- ONE.TXT: 5\r\n", "", 0},
      {"FIND /C \"x\" ONE.TXT", "\r\n---------- ONE.TXT: 0\r\n", "", 1},
      {"FIND /C \"x\" NUL", "\r\n---------- NUL: 0\r\n", "", 1},
      {"FIND /C \"apple\" < ONE.TXT", "1\r\n", "", 0},
      {"FIND /C \"x\" < ONE.TXT", "0\r\n", "", 1},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(FindFilterTest, IgnoringCaseFollowsTheCountrysUpperCase) {
  const Case cases[] = {
      // é is E in DOS's upper case for code page 437, so it matches E and
      // e; ä is Ä.
      {"FIND /I \"CAF\x82\" ACCENT.TXT", header("ACCENT.TXT") + "Caf\x82 au lait\r\nCAFE NOIR\r\n", "", 0},
      {"FIND /I \"cafe\" ACCENT.TXT", header("ACCENT.TXT") + "Caf\x82 au lait\r\nCAFE NOIR\r\n", "", 0},
      {"FIND \"af\x82\" ACCENT.TXT", header("ACCENT.TXT") + "Caf\x82 au lait\r\n", "", 0},
      {"FIND \"\x8e\" ACCENT.TXT", header("ACCENT.TXT"), "", 1},
      {"FIND /I \"\x8e\" ACCENT.TXT", header("ACCENT.TXT") + "na\x84ve\r\n", "", 0},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(FindFilterTest, StandardInputWhenNoFileIsNamed) {
  const Case cases[] = {
      {"FIND \"apple\" < ONE.TXT", "apple crumble\r\n", "", 0},
      {"FIND /N /I \"APPLE\" < ONE.TXT", "[1]Apple pie\r\n[3]apple crumble\r\n", "", 0},
      {"TYPE ONE.TXT | FIND /N \"apple\"", "[3]apple crumble\r\n", "", 0},
      {"FIND \"apple\" < D:\\DL\\LIST.TXT", "", "", 1},
      {"FIND \"apple\" < NUL", "", "", 1},
      // Nothing redirected: end of file at once, as for every program here.
      {"FIND \"apple\"", "", "", 1},
      {"DIR /B /ON | FIND \"TXT\"", "ACCENT.TXT\r\nONE.TXT\r\nQUOTE.TXT\r\nTWO.TXT\r\nZTEXT.TXT\r\n", "", 0},
      {"DIR /B /ON | FIND /V \"TXT\"", "SUBDIR\r\n", "", 0},
      {"FIND \"apple\" < ONE.TXT | FIND /C \"crumble\"", "1\r\n", "", 0},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(FindFilterTest, FilesThatCannotBeReadAreToldAndTheRestSearched) {
  const std::string one = header("ONE.TXT") + "apple crumble\r\n";
  const Case cases[] = {
      {"FIND \"apple\" NOFILE.TXT", "", "File not found - NOFILE.TXT\r\n", 2},
      {"FIND \"apple\" nofile.txt ONE.TXT", one, "File not found - NOFILE.TXT\r\n", 2},
      {"FIND \"apple\" ONE.TXT C:\\NODIR\\X.TXT", one, "File not found - C:\\NODIR\\X.TXT\r\n", 2},
      {"FIND \"apple\" Q:\\X.TXT", "", "File not found - Q:\\X.TXT\r\n", 2},
      // No wildcards, as in DOS 5.
      {"FIND \"apple\" *.TXT", "", "File not found - *.TXT\r\n", 2},
      {"FIND \"apple\" SUBDIR", "", "Access denied - SUBDIR\r\n", 2},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(FindFilterTest, ACommandTailItCannotTake) {
  const Case cases[] = {
      {"FIND", "", "FIND: Required parameter missing\r\n", 2},
      {"FIND /C /V", "", "FIND: Required parameter missing\r\n", 2},
      {"FIND apple ONE.TXT", "", "FIND: Parameter format not correct\r\n", 2},
      {"FIND \"apple", "", "FIND: Parameter format not correct\r\n", 2},
      {"FIND /X \"apple\" ONE.TXT", "", "FIND: Invalid switch\r\n", 2},
      // Every switch is looked at before any file is read.
      {"FIND \"apple\" ONE.TXT /Q", "", "FIND: Invalid switch\r\n", 2},
      {"FIND / \"apple\" ONE.TXT", "", "FIND: Invalid switch\r\n", 2},
      {"FIND \"apple\" \"pie\" ONE.TXT", "", "FIND: Invalid parameter\r\n", 2},
      // Once a file is named, the faults are told without "FIND: ".
      {"FIND \"apple\" ONE.TXT \"pie\"", "", "Invalid parameter\r\n", 2},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(FindFilterTest, ItsOutputRedirectedIsDosTextAndItsHelpIsThere) {
  test::ShellOutput r = m_.run("FIND /I \"apple\" ONE.TXT > OUT.TXT");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(m_.read("WORK/OUT.TXT"), header("ONE.TXT") + "Apple pie\r\napple crumble\r\n");
  r = m_.run("FIND /?");
  EXPECT_EQ(r.errorlevel, 0);
  EXPECT_EQ(r.out.substr(0, 45), "Searches for a text string in a file or files");
  EXPECT_NE(r.out.find("FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]\r\n"), std::string::npos);
}

TEST(FindReadFaultTest, AFileThatFailsWhileReadIsToldAndTheRestSearched) {
  test::ScratchDir dir;
  test::write_file(dir / "A.TXT", "apple one\r\napple two\r\n");
  test::write_file(dir / "B.TXT", "apple three\r\n");
  // A share where another program locks the files after the first bytes.
  auto host = std::make_shared<dos::host::FaultyHost>();
  host->read_budget = 5;
  dos::MachineOptions options;
  options.host = host;
  options.host_env = {"DOS_DRIVE_C=" + dir.path()};
  options.host_cwd = dir.path();
  dos::Machine machine(std::move(options));
  dos::Result<dos::File> out = machine.files().create("C:\\OUT.TXT");
  dos::Result<dos::File> err = machine.files().create("C:\\ERR.TXT");
  dos::Result<dos::File> nul = machine.files().open("NUL", dos::OpenMode{});
  ASSERT_TRUE(out.ok() && err.ok() && nul.ok());
  dos::programs::Streams io{dos::programs::TextInput(std::move(*nul), false), out->fd(), err->fd()};
  EXPECT_EQ(dos::programs::run_find(machine, " \"apple\" A.TXT B.TXT", io), dos::programs::find_result::error);
  out->close();
  err->close();
  // The line cut short is not shown as one.
  EXPECT_EQ(test::read_file(dir / "OUT.TXT"), "\r\n---------- A.TXT\r\n\r\n---------- B.TXT\r\n");
  EXPECT_EQ(test::read_file(dir / "ERR.TXT"), "Read fault - A.TXT\r\nRead fault - B.TXT\r\n");
}

}  // namespace
