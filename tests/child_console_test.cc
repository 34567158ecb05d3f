// A child started while the machine has a child console writes to a
// pseudo-terminal; every byte reaches interrupt 29h.
#include "dos/child_console.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/machine.h"
#include "dos/process.h"
#include "tests/support/host_conditions.h"
#include "tests/support/scratch.h"

namespace {

class ChildConsoleTest : public ::testing::Test {
 protected:
  explicit ChildConsoleTest(bool catch_signals = false) {
    dos::MachineOptions options;
    options.host_env = {"PATH=/usr/bin:/bin"};
    options.host_cwd = dir_.path();
    options.keyboard.catch_signals = catch_signals;
    machine_ = std::make_unique<dos::Machine>(std::move(options));
    machine_->set_child_console(76, 15);
    dos::InterruptTable& table = machine_->arena().interrupts;
    table.set_vector(0x29, table.install_handler([this](dos::Registers& regs) { seen_ += static_cast<char>(regs.al()); }));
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

  test::ScratchDir dir_;
  std::unique_ptr<dos::Machine> machine_;
  std::string seen_;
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

TEST_F(StoppedChildConsoleTest, AStopEndsAChildThatWouldNeverEnd) {
  test::raise_signal(test::kSigTerm);  // taken as Ctrl-Break by the machine's keyboard
  dos::Result<dos::ReturnCode> rc = run("printf started; exec sleep 1000");
  ASSERT_TRUE(rc.ok());
  EXPECT_EQ(rc->termination, dos::ReturnCode::Termination::critical_error);  // ended by a signal
  EXPECT_EQ(machine_->keyboard().read_key(), dos::bios::Keyboard::kCtrlBreak);  // still there for the service
}

}  // namespace
