// CLS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "dos/shell/interpreter.h"
#include "tests/support/shell_machine.h"

namespace {

class ShellScreenCommandsTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

TEST_F(ShellScreenCommandsTest, ClsClearsATerminalAndWritesNothingIntoAFile) {
  m_.run("cls >CLS.TXT");
  EXPECT_EQ(m_.read("WORK/CLS.TXT"), "");

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  dos::shell::Interpreter shell(m_.machine());
  shell.execute("cls", dos::shell::Io{-1, slave, slave, false, &m_.machine().host()});
  char buffer[256] = {};
  pollfd ready{master, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 5000), 1);
  const ssize_t n = ::read(master, buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(buffer[0], '\x1b');
  ::close(slave);
  ::close(master);
}

}  // namespace
