// BREAK, VERIFY and PROMPT; VOL and TRUENAME.
#include <gtest/gtest.h>

#include <string>

#include "dos/shell/output.h"
#include "tests/support/shell_machine.h"

namespace {

class ShellSettingCommandsTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

TEST_F(ShellSettingCommandsTest, SettingsVolumeAndFullNames) {
  // BREAK and VERIFY without a word report their state; with ON or OFF they set it and print
  // nothing.
  m_.file("WORK/SET.BAT",
          "@echo off\r\nbreak\r\nbreak on\r\nbreak\r\nverify OFF\r\nverify\r\nverify maybe\r\n");
  EXPECT_EQ(m_.run("set.bat").out, "BREAK is off\r\nBREAK is on\r\nVERIFY is off\r\nMust specify ON or OFF\r\n");

  // The prompt that an echoed batch line shows follows PROMPT.
  m_.file("WORK/PR.BAT", "prompt $n$g\r\necho x\r\nprompt\r\necho y\r\n");
  // A line is echoed before it runs, so each PROMPT line still shows the old prompt and the change
  // appears one line later. PROMPT alone brings back the one with the full path.
  EXPECT_EQ(m_.run("pr").out,
            "\r\nC:\\WORK>prompt $n$g\r\n"
            "\r\nC>echo x\r\nx\r\n"
            "\r\nC>prompt\r\n"
            "\r\nC:\\WORK>echo y\r\ny\r\n");

  m_.file("WORK/SUB/F.TXT");
  struct Case {
    const char* line;
    std::string out;
  };
  const std::string bad_drive = std::string(dos::shell::message::invalid_drive) + "\r\n";
  const Case cases[] = {
      {"vol", "\r\n Volume in drive C has no label\r\n"},
      {"vol d:", "\r\n Volume in drive D has no label\r\n"},
      {"vol q:", bad_drive},
      {"truename", "C:\\WORK\r\n"},
      {"truename sub\\..\\sub/f.txt", "C:\\WORK\\SUB\\F.TXT\r\n"},
      {"truename d:new.txt", "D:\\NEW.TXT\r\n"},
      {"truename \\NODIR\\X", "Path not found\r\n"},
      {"truename q:x", bad_drive},
  };
  for (const Case& c : cases) EXPECT_EQ(m_.run(c.line).out, c.out) << c.line;
}

}  // namespace
