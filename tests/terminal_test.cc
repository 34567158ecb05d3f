#include "dos/host/terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using dos::host::Terminal;

bool is_raw(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return false;
  return (modes.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (modes.c_iflag & (ICRNL | IXON)) == 0 &&
         modes.c_cc[VMIN] == 0 && modes.c_cc[VTIME] == 0;
}

// How the child process ends while its Terminal is in raw mode.
enum class Ending { destructor, exit, quick_exit, abort, segv, sigterm };

// Runs a child that makes a Terminal on the slave side of a fresh
// pseudo-terminal and ends as told; returns its wait status. The child's
// exit code 3 says that raw mode was not in force.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }

  int run_child(Ending ending) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) child(ending);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  [[noreturn]] void child(Ending ending) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    {
      Terminal terminal(slave_);
      Terminal second(slave_);  // one at a time: this one does nothing
      if (!terminal.active() || second.active() || !is_raw(slave_)) _exit(3);
      switch (ending) {
        case Ending::destructor: break;
        case Ending::exit: std::exit(0);
        case Ending::quick_exit: std::quick_exit(0);
        case Ending::abort: std::abort();
        case Ending::segv: raise(SIGSEGV); break;
        case Ending::sigterm: raise(SIGTERM); break;
      }
    }
    _exit(is_raw(slave_) ? 4 : 0);
  }

  bool restored() const {
    termios after{};
    if (tcgetattr(slave_, &after) != 0) return false;
    return after.c_lflag == before_.c_lflag && after.c_iflag == before_.c_iflag &&
           after.c_cflag == before_.c_cflag && after.c_cc[VMIN] == before_.c_cc[VMIN] &&
           after.c_cc[VTIME] == before_.c_cc[VTIME];
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

TEST_F(TerminalTest, ModesComeBackHoweverTheProcessEnds) {
  struct Case {
    const char* name;
    Ending ending;
    int signal_number;  // 0: a normal exit with code 0
  };
  const Case cases[] = {
      {"destructor", Ending::destructor, 0}, {"std::exit", Ending::exit, 0},
      {"quick_exit", Ending::quick_exit, 0}, {"abort", Ending::abort, SIGABRT},
      {"SIGSEGV", Ending::segv, SIGSEGV},    {"SIGTERM", Ending::sigterm, SIGTERM},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);
    const int status = run_child(c.ending);
    if (c.signal_number == 0) {
      ASSERT_TRUE(WIFEXITED(status)) << c.name;
      EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
      EXPECT_EQ(WTERMSIG(status), c.signal_number) << c.name;
    }
    EXPECT_TRUE(restored()) << c.name;
  }
}

// A display's restoring bytes go out on the exits that run no destructor,
// also without raw mode (input that is no terminal).
TEST_F(TerminalTest, HeldOutputIsWrittenWhenTheProcessEndsAnyway) {
  const Ending endings[] = {Ending::exit, Ending::abort, Ending::segv};
  fcntl(master_, F_SETFL, O_NONBLOCK);  // a fault shows as nothing read
  for (const Ending ending : endings) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      Terminal::hold_output(slave_, "first");
      Terminal::hold_output(slave_, "<restored>");  // the newer one counts
      if (ending == Ending::exit) std::exit(0);
      if (ending == Ending::abort) std::abort();
      raise(SIGSEGV);
      _exit(5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::array<char, 64> got{};
    const ssize_t n = read(master_, got.data(), got.size());
    EXPECT_EQ(std::string(got.data(), n > 0 ? static_cast<size_t>(n) : 0), "<restored>")
        << static_cast<int>(ending);
  }
}

TEST_F(TerminalTest, NothingHappensWhenInputIsNotATerminal) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  struct sigaction before {};
  sigaction(SIGSEGV, nullptr, &before);
  {
    Terminal terminal(ends[0]);
    EXPECT_FALSE(terminal.active());
    struct sigaction during {};
    sigaction(SIGSEGV, nullptr, &during);
    EXPECT_EQ(during.sa_handler, before.sa_handler);
  }
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
