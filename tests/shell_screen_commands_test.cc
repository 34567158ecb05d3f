// CLS.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "dos/shell/interpreter.h"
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
  dos::host::Host& host = m_.machine().host();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ScopedTerm term(c.term);
    dos::host::Outcome<dos::host::Pty> pty = host.open_pty({76, 15});
    ASSERT_TRUE(pty.ok());
    dos::shell::Interpreter shell(m_.machine());
    shell.execute("cls", dos::shell::Io{-1, pty->slave, pty->slave, false, &host});
    std::string sent;
    std::array<uint8_t, 256> buffer{};
    while (sent.size() < c.sent.size()) {
      std::array<dos::host::PollItem, 1> ready{};
      ready[0].fd = pty->master;
      if (host.poll(ready, 5000) != 1) break;
      const dos::host::Outcome<size_t> n = host.read(pty->master, buffer);
      if (!n.ok() || *n == 0) break;
      sent.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    EXPECT_EQ(sent, c.sent);
    (void)host.close(pty->slave);
    (void)host.close(pty->master);
  }
}

}  // namespace
