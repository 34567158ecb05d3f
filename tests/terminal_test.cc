#include "dos/host/terminal.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/host_conditions.h"

namespace {

using dos::host::Terminal;
using test::is_raw;

// How the child process ends while its Terminal is in raw mode.
enum class Ending { destructor, exit, quick_exit, abort, segv, sigterm };

// Runs a child that makes a Terminal on the slave side of a fresh
// pseudo-terminal and ends as told; returns how it ended. The child's
// exit code 3 says that raw mode was not in force.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_TRUE(before_.ok());
  }

  test::RunResult run_child(Ending ending) {
    return test::ForkedChild([&] { return child(ending); }).wait();
  }

  int child(Ending ending) {
    {
      Terminal terminal(slave_);
      Terminal second(slave_);  // one at a time: this one does nothing
      if (!terminal.active() || second.active() || !is_raw(slave_)) return 3;
      switch (ending) {
        case Ending::destructor: break;
        case Ending::exit: std::exit(0);
        case Ending::quick_exit: std::quick_exit(0);
        case Ending::abort: std::abort();
        case Ending::segv: test::raise_signal(test::kSigSegv); break;
        case Ending::sigterm: test::raise_signal(test::kSigTerm); break;
      }
    }
    return is_raw(slave_) ? 4 : 0;
  }

  bool restored() const { return before_.in_force(); }

  test::Pty pty_;
  const int slave_ = pty_.slave();
  test::SavedTerminalModes before_{slave_};
};

TEST_F(TerminalTest, ModesComeBackHoweverTheProcessEnds) {
  struct Case {
    const char* name;
    Ending ending;
    int signal_number;  // 0: a normal exit with code 0
  };
  const Case cases[] = {
      {"destructor", Ending::destructor, 0}, {"std::exit", Ending::exit, 0},
      {"quick_exit", Ending::quick_exit, 0}, {"abort", Ending::abort, test::kSigAbrt},
      {"SIGSEGV", Ending::segv, test::kSigSegv}, {"SIGTERM", Ending::sigterm, test::kSigTerm},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(before_.restore());
    const test::RunResult end = run_child(c.ending);
    if (c.signal_number == 0) {
      ASSERT_EQ(end.signal, 0) << c.name;
      EXPECT_EQ(end.exit_code, 0) << c.name;
    } else {
      ASSERT_NE(end.signal, 0) << c.name;
      EXPECT_EQ(end.signal, c.signal_number) << c.name;
    }
    EXPECT_TRUE(restored()) << c.name;
  }
}

// A display's restoring bytes go out on the exits that run no destructor,
// also without raw mode (input that is no terminal).
TEST_F(TerminalTest, HeldOutputIsWrittenWhenTheProcessEndsAnyway) {
  const Ending endings[] = {Ending::exit, Ending::abort, Ending::segv};
  // The master end does not block: a fault shows as nothing read.
  for (const Ending ending : endings) {
    test::ForkedChild([&] {
      Terminal::hold_output(slave_, "first");
      Terminal::hold_output(slave_, "<restored>");  // the newer one counts
      if (ending == Ending::exit) std::exit(0);
      if (ending == Ending::abort) std::abort();
      test::raise_signal(test::kSigSegv);
      return 5;
    }).wait();
    EXPECT_EQ(pty_.read_available(), "<restored>") << static_cast<int>(ending);
  }
}

TEST_F(TerminalTest, NothingHappensWhenInputIsNotATerminal) {
  test::Pipe ends;
  ASSERT_TRUE(ends.ok());
  const test::SignalHandler before = test::signal_handler(test::kSigSegv);
  {
    Terminal terminal(ends.read_end());
    EXPECT_FALSE(terminal.active());
    EXPECT_EQ(test::signal_handler(test::kSigSegv), before);
  }
}

}  // namespace
