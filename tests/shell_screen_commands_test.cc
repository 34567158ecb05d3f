// CLS.
#include <gtest/gtest.h>

#include <chrono>

#include "dos/shell/interpreter.h"
#include "tests/support/host_conditions.h"
#include "tests/support/shell_machine.h"

namespace {

class ShellScreenCommandsTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

TEST_F(ShellScreenCommandsTest, ClsClearsATerminalAndWritesNothingIntoAFile) {
  m_.run("cls >CLS.TXT");
  EXPECT_EQ(m_.read("WORK/CLS.TXT"), "");

  test::Pty pty;
  ASSERT_TRUE(pty.ok());
  dos::shell::Interpreter shell(m_.machine());
  shell.execute("cls", dos::shell::Io{-1, pty.slave(), pty.slave(), false, &m_.machine().host()});
  ASSERT_TRUE(pty.wait_for_output(std::chrono::seconds(5)));
  const std::string shown = pty.read_available();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], '\x1b');
}

}  // namespace
