// The interpreter's commands and redirections reach devices, and are
// refused names DOS cannot hold, through the machine as DOS programs are.
#include <gtest/gtest.h>

#include "tests/support/shell_machine.h"

namespace {

// A command line and what the interpreter writes to its two outputs.
struct Case {
  const char* line;
  const char* out;
  const char* err;
};

class ShellDevicesTest : public ::testing::Test {
 protected:
  void expect(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      test::ShellOutput r = m_.run(c.line);
      EXPECT_EQ(r.out, c.out) << c.line;
      EXPECT_EQ(r.err, c.err) << c.line;
    }
  }
  test::ShellMachine m_;
};

TEST_F(ShellDevicesTest, DevicesAnswerAsOnDosAndNoHostFileOfTheirNameIsMade) {
  m_.file("WORK/A.TXT", "aaa");
  const char* copied = "        1 file(s) copied\r\n";
  expect({
      // Joined copies go to a device as they come (COPY *.* NUL reads all).
      {"copy *.TXT NUL", "A.TXT\r\n        1 file(s) copied\r\n", ""},
      {"copy A.TXT+NUL CON", "A.TXT\r\naaaNUL\r\n        1 file(s) copied\r\n", ""},
      {"copy A.TXT+A.TXT LPT2", "A.TXT\r\nWrite fault error writing device LPT2\r\n        0 file(s) copied\r\n", ""},
      {"type nul", "", ""},
      {"type C:\\WORK\\Nul.Txt", "", ""},
      {"type AUX", "", ""},  // nothing attached sends nothing
      {"copy A.TXT NUL", copied, ""},
      {"copy A.TXT C:\\WORK\\NUL.ZIP", copied, ""},
      {"copy NUL X.TXT", copied, ""},
      {"type NUL > EMPTY.TXT", "", ""},
      {"copy A.TXT CON", "aaa        1 file(s) copied\r\n", ""},
      {"echo shown >con", "shown \r\n", ""},
      {"type A.TXT <CON >>nul", "", ""},
      {"if exist C:\\WORK\\CON.TXT echo there", "there\r\n", ""},
      {"if exist C:\\NODIR\\NUL echo there", "", ""},
      // A printer or serial line with nothing attached: the write fails,
      // and the command that would write there is not run.
      {"copy A.TXT PRN", "Write fault error writing device PRN\r\n        0 file(s) copied\r\n", ""},
      {"copy A.TXT COM1:", "Write fault error writing device COM1\r\n        0 file(s) copied\r\n", ""},
      {"md NEW >LPT1", "", "Write fault error writing device LPT1\r\n"},
      {"md NEW >C:\\WORK\\AUX.LOG", "", "Write fault error writing device AUX\r\n"},
  });
  EXPECT_EQ(test::list_dir(m_.host("WORK")), (std::vector<std::string>{"A.TXT", "EMPTY.TXT", "X.TXT"}));
  EXPECT_EQ(m_.read("WORK/X.TXT"), "");
  EXPECT_EQ(m_.read("WORK/EMPTY.TXT"), "");
}

TEST_F(ShellDevicesTest, NamesDosCannotHoldAreRefused) {
  m_.file("WORK/A.TXT", "aaa");
  expect({
      {"echo x >A+B.TXT", "", "File creation error\r\n"},
      {"echo x >>C:\\WORK\\A[1].TXT", "", "File creation error\r\n"},
      {"copy A.TXT A[1].TXT", "Path not found\r\n        0 file(s) copied\r\n", ""},
      {"copy A.TXT C:\\WORK\\B\x01" "C.TXT", "Path not found\r\n        0 file(s) copied\r\n", ""},
      {"ren A.TXT A[B].TXT", "Duplicate file name or file not found\r\n", ""},
      {"md A]B", "Unable to create directory\r\n", ""},
  });
  EXPECT_EQ(test::list_dir(m_.host("WORK")), std::vector<std::string>{"A.TXT"});
}

// What DIR lists, TYPE shows and DEL deletes is the same file, whatever the
// host calls it.
TEST_F(ShellDevicesTest, CaseTwinsAndLongNamesAreListedTypedAndDeletedByTheirDosNames) {
  m_.file("WORK/a.txt", "lower");
  m_.file("WORK/A.TXT", "upper");
  m_.file("WORK/A.Txt", "mixed");
  m_.file("WORK/an upload with a long name.zip", "long");
  const test::ShellOutput dir = m_.run("dir");
  for (const char* line : {"A        TXT", "A~OJWWQ  TXT", "A~XAKKA  TXT", "AN~HQ5EI ZIP"})
    EXPECT_NE(dir.out.find(line), std::string::npos) << line << "\n" << dir.out;
  expect({
      {"type A.TXT", "upper", ""},
      {"type a~ojwwq.txt", "lower", ""},
      {"type A~XAKKA.TXT", "mixed", ""},
      {"type AN~HQ5EI.ZIP", "long", ""},
      {"del A~XAKKA.TXT", "", ""},
      {"copy A~OJWWQ.TXT LONGFILENAME.TXT", "        1 file(s) copied\r\n", ""},
  });
  EXPECT_EQ(test::list_dir(m_.host("WORK")),
            (std::vector<std::string>{"A.TXT", "LONGFILE.TXT", "a.txt", "an upload with a long name.zip"}));
  EXPECT_EQ(m_.read("WORK/LONGFILE.TXT"), "lower");
}

}  // namespace
