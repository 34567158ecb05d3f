// A child started while the machine has a child console writes to a
// pseudo-terminal; every byte reaches interrupt 29h.
#include "dos/child_console.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "dos/machine.h"
#include "dos/process.h"
#include "tests/support/host_conditions.h"
#include "tests/support/scratch.h"

namespace {

class ChildConsoleTest : public ::testing::Test {
 protected:
  // With `keys`, the keyboard reads a pipe that type() writes into.
  explicit ChildConsoleTest(bool catch_signals = false, bool keys = false) {
    dos::MachineOptions options;
    options.host_env = {"PATH=/usr/bin:/bin"};
    options.host_cwd = dir_.path();
    options.keyboard.catch_signals = catch_signals;
    if (keys) {
      dos::host::Outcome<dos::host::Pipe> pipe = dos::host::posix_host()->make_pipe(false);
      EXPECT_TRUE(pipe.ok());
      keys_ = *pipe;
      options.keyboard.source = dos::bios::KeyboardOptions::Source::descriptor;
      options.keyboard.fd = keys_.read_end;
    }
    machine_ = std::make_unique<dos::Machine>(std::move(options));
    machine_->set_child_console(76, 15);
    dos::InterruptTable& table = machine_->arena().interrupts;
    table.set_vector(0x29, table.install_handler([this](dos::Registers& regs) { seen_ += static_cast<char>(regs.al()); }));
  }
  ~ChildConsoleTest() override {
    dos::host::Host& host = *dos::host::posix_host();
    if (keys_.read_end >= 0) (void)host.close(keys_.read_end);
    if (keys_.write_end >= 0) (void)host.close(keys_.write_end);
  }

  // Runs a shell script as the child; its return code.
  dos::Result<dos::ReturnCode> run(const std::string& script, dos::ChildHandles handles = {}) {
    const std::string path = dir_ / "child.sh";
    test::write_file(path, script);
    dos::Result<dos::Child> child = dos::spawn(*machine_, "/bin/sh", path, handles, dos::dos_environment(*machine_));
    EXPECT_TRUE(child.ok());
    if (!child.ok()) return dos::Result<dos::ReturnCode>::failure(child.error());
    return child->wait();
  }
  // Keys as a terminal sends them.
  void type(std::string_view bytes) {
    (void)dos::host::posix_host()->write(keys_.write_end,
                                         std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  // Console mode's kind of console: the output goes to `written_`.
  void console_mode(bool terminal) {
    machine_->set_child_console(
        dos::ChildConsole{80, 25, [this](std::string_view text) { written_ += text; }, terminal});
  }

  test::ScratchDir dir_;
  dos::host::Pipe keys_;
  std::unique_ptr<dos::Machine> machine_;
  std::string seen_;     // through interrupt 29h
  std::string written_;  // to console mode's writer
};

TEST_F(ChildConsoleTest, EveryByteArrivesAsCodePage437InOrder) {
  struct Case {
    const char* script;
    std::string expected;
  };
  const Case cases[] = {
      // The pty makes LF into CR LF, as a DOS program's text output has it.
      {"printf 'one\\ntwo\\n'", "one\r\ntwo\r\n"},
      {"printf '\\303\\251\\342\\225\\220'", "\x82\xCD"},                      // é and a frame line
      {"printf 'a\\377b\\342\\202\\254c\\303'", "a?b?c?"},                     // broken, no glyph, cut off
      {"printf 'x\\000y'", std::string("x\0y", 3)},                           // NUL
      {"printf '\\033[2J\\033[31mred'", "\x1B[2J\x1B[31mred"},                 // escapes as bytes
      {"for i in 1 2 3; do printf '\\r%s%%' $i; done", "\r1%\r2%\r3%"},        // a counter
      {"printf out; printf err >&2", "outerr"},                                // both handles
      {"stty -F /proc/self/fd/1 size", "15 76\r\n"},                           // the console's size
  };
  for (const Case& c : cases) {
    seen_.clear();
    dos::Result<dos::ReturnCode> rc = run(c.script);
    ASSERT_TRUE(rc.ok()) << c.script;
    EXPECT_EQ(rc->exit_code, 0) << c.script;
    EXPECT_EQ(seen_, c.expected) << c.script;
  }
}

// The full screen's console is the child's controlling terminal, in a
// session of the child's own, and its environment tells what it is.
TEST_F(ChildConsoleTest, TheConsoleIsTheChildsTerminalAndSaysWhatItIs) {
  struct Case {
    const char* script;
    std::string expected;
  };
  const Case cases[] = {
      {"printenv TERM COLUMNS LINES", "dumb\r\n76\r\n15\r\n"},
      {"printf 'to the terminal' >/dev/tty", "to the terminal"},
      {"[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && printf 'leads its session'", "leads its session"},
  };
  for (const Case& c : cases) {
    seen_.clear();
    ASSERT_TRUE(run(c.script).ok()) << c.script;
    EXPECT_EQ(seen_, c.expected) << c.script;
  }
}

// Console mode's console is no controlling terminal: a child that would
// ask for a password fails at once. Its output goes to the writer, from a
// terminal when the program's own output is one, else from a pipe.
TEST_F(ChildConsoleTest, ConsoleModeHasTheOutputButNoTerminalToWaitOn) {
  struct Case {
    bool terminal;
    const char* script;
    std::string expected;
  };
  const Case cases[] = {
      {true, "[ -t 1 ] && printf 'a terminal'", "a terminal"},
      {true, "printf x 2>/dev/null >/dev/tty || printf 'no /dev/tty'", "no /dev/tty"},
      {true, "printenv TERM", "dumb\r\n"},
      {false, "[ -t 1 ] || echo 'a pipe'", "a pipe\n"},
      {false, "printf x 2>/dev/null >/dev/tty || printf 'no /dev/tty'", "no /dev/tty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    console_mode(c.terminal);
    written_.clear();
    ASSERT_TRUE(run(c.script).ok());
    EXPECT_EQ(written_, c.expected);
    EXPECT_EQ(seen_, "");
  }
}

// A child that stops (wanting a terminal, or stopped by anyone) is ended,
// not waited for.
TEST_F(ChildConsoleTest, AStoppedChildIsEnded) {
  for (bool console : {true, false}) {
    SCOPED_TRACE(console);
    if (!console) console_mode(false);
    dos::Result<dos::ReturnCode> rc = run("kill -STOP $$; echo went on");
    ASSERT_TRUE(rc.ok());
    EXPECT_EQ(rc->termination, dos::ReturnCode::Termination::critical_error);  // ended by a signal
    EXPECT_EQ(seen_.find("went on"), std::string::npos);
    EXPECT_EQ(written_.find("went on"), std::string::npos);
  }
}

struct KeyedChildConsoleTest : ChildConsoleTest {
  KeyedChildConsoleTest() : ChildConsoleTest(false, true) {}
};

// Keys typed while the child runs are its terminal's input; none is left
// for the program afterwards.
TEST_F(KeyedChildConsoleTest, TypedKeysAreTheChildsInput) {
  type("abc\r");
  ASSERT_TRUE(run("read x </dev/tty; echo \"got $x\"").ok());
  EXPECT_NE(seen_.find("got abc\r\n"), std::string::npos) << seen_;
  type("left over");
  ASSERT_TRUE(run("sleep 0.3").ok());
  EXPECT_EQ(machine_->keyboard().read_key(), 0);
}

// Ctrl-C ends the child; F3 ends it and stays as Ctrl-Break, so that the
// program stops after it.
TEST_F(KeyedChildConsoleTest, CtrlCEndsTheChildAndF3TheProgramToo) {
  struct Case {
    const char* keys;
    dos::ReturnCode::Termination termination;
    int left;  // what the keyboard has afterwards
  };
  const Case cases[] = {
      {"\x03", dos::ReturnCode::Termination::ctrl_c, 0},
      {"typed ahead\x03", dos::ReturnCode::Termination::ctrl_c, 0},
      {"\x1BOR", dos::ReturnCode::Termination::critical_error, dos::bios::Keyboard::kCtrlBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    type(c.keys);
    dos::Result<dos::ReturnCode> rc = run("exec sleep 1000");
    ASSERT_TRUE(rc.ok());
    EXPECT_EQ(rc->termination, c.termination);
    EXPECT_EQ(machine_->keyboard().read_key(), c.left);
  }
}

TEST_F(ChildConsoleTest, OutputRedirectedToAFileNeverArrives) {
  const std::string file = dir_ / "out.txt";
  dos::host::Host& host = machine_->host();
  const dos::host::Outcome<int> fd =
      host.open(file, {.access = dos::host::Access::write, .create = true, .truncate = true, .mode = 0644});
  ASSERT_TRUE(fd.ok());
  ASSERT_TRUE(run("printf to-file; printf to-screen >&2", dos::ChildHandles{-1, *fd, -1}).ok());
  host.close(*fd);
  EXPECT_EQ(seen_, "to-screen");
  EXPECT_EQ(test::read_file(file), "to-file");
  seen_.clear();
  // Without a child console the machine reads nothing.
  machine_->clear_child_console();
  ASSERT_TRUE(run("printf to-file >/dev/null").ok());
  EXPECT_EQ(seen_, "");
}

TEST_F(ChildConsoleTest, ABurstOfTenMebibytesArrivesWhole) {
  constexpr size_t kBurst = 10u << 20;
  ASSERT_TRUE(run("head -c " + std::to_string(kBurst) + " /dev/zero | tr '\\000' x").ok());
  EXPECT_EQ(seen_.size(), kBurst);
  EXPECT_EQ(seen_.find_first_not_of('x'), std::string::npos);
}

TEST_F(ChildConsoleTest, ADefaultHandlerPutsTheOutputOnTheDisplay) {
  dos::Machine fresh{dos::MachineOptions{}};
  fresh.set_child_console(76, 15);
  test::write_file(dir_ / "hi.sh", "printf 'hi'");
  dos::Result<dos::Child> child = dos::spawn(fresh, "/bin/sh", dir_ / "hi.sh", {}, dos::dos_environment(fresh));
  ASSERT_TRUE(child.ok());
  ASSERT_TRUE(child->wait().ok());
  EXPECT_EQ(fresh.arena().memory.read8(dos::kColorDisplaySegment, 0), 'h');
  EXPECT_EQ(fresh.arena().memory.read8(dos::kColorDisplaySegment, 2), 'i');
  EXPECT_EQ(fresh.video().cursor().column, 2);
}

struct StoppedChildConsoleTest : ChildConsoleTest {
  StoppedChildConsoleTest() : ChildConsoleTest(true) {}
};

// A stop ends the child's whole group: one that ignores every polite
// signal is killed when the grace is over.
TEST_F(StoppedChildConsoleTest, AStopEndsAChildThatWouldNeverEnd) {
  struct Case {
    const char* script;
    bool stop_first;  // else the child stops us itself, its traps set
  };
  const Case cases[] = {
      {"printf started; exec sleep 1000", true},
      {"trap '' TERM INT HUP; kill -TERM $PPID; while :; do sleep 1; done", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    if (c.stop_first) test::raise_signal(test::kSigTerm);  // taken as Ctrl-Break by the machine's keyboard
    dos::Result<dos::ReturnCode> rc = run(c.script);
    ASSERT_TRUE(rc.ok());
    EXPECT_EQ(rc->termination, dos::ReturnCode::Termination::critical_error);  // ended by a signal
    EXPECT_EQ(machine_->keyboard().read_key(), dos::bios::Keyboard::kCtrlBreak);  // still there for the service
  }
}

}  // namespace
