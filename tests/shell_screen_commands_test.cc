// CLS.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "dos/shell/interpreter.h"
#include "tests/support/host_conditions.h"
#include "tests/support/shell_machine.h"

namespace {

class ShellScreenCommandsTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

// TERM for the length of a test, put back after it.
class ScopedTerm {
 public:
  explicit ScopedTerm(const char* value) {
    if (const char* was = std::getenv("TERM")) saved_ = was;
    ::setenv("TERM", value, 1);
  }
  ~ScopedTerm() {
    if (saved_) {
      ::setenv("TERM", saved_->c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }
  ScopedTerm(const ScopedTerm&) = delete;
  ScopedTerm& operator=(const ScopedTerm&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST_F(ShellScreenCommandsTest, ClsClearsATerminalAndWritesNothingIntoAFile) {
  m_.run("cls >CLS.TXT");
  EXPECT_EQ(m_.read("WORK/CLS.TXT"), "");

  struct Case {
    const char* term;
    std::string sent;  // as the terminal's master end reads it
  };
  std::string blank_rows;
  for (int i = 0; i < 15; ++i) blank_rows += "\r\n";
  const Case cases[] = {
      {"xterm", "\x1b[H\x1b[2J"},
      // No clear-screen string, as in the service's console: one line feed
      // a row scrolls the terminal blank, and no control string is sent.
      {"dumb", blank_rows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ScopedTerm term(c.term);
    test::Pty pty(76, 15);
    ASSERT_TRUE(pty.ok());
    dos::shell::Interpreter shell(m_.machine());
    const dos::shell::Output output(m_.machine().host());
    shell.execute("cls", dos::shell::Io{-1, pty.slave(), pty.slave(), false, &output});
    std::string sent;
    while (sent.size() < c.sent.size() && pty.wait_for_output(std::chrono::seconds(5))) sent += pty.read_available();
    EXPECT_EQ(sent, c.sent);
  }
}

}  // namespace
