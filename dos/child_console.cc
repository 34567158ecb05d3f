#include "dos/child_console.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "dos/cp437.h"
#include "dos/machine.h"
#include "dos/process.h"

namespace dos {
namespace {

constexpr uint8_t kFastConsoleVector = 0x29;
// How long one wait for output lasts before the child's end and a stop are
// looked at again.
constexpr int kWaitMs = 50;
// Read at most this much before looking at the child again, so that a
// child that writes without pause is still seen to end or stopped.
constexpr size_t kReadRound = size_t{1} << 20;

void pass(Machine& machine, std::string_view bytes) {
  for (char c : bytes) {
    Registers regs;
    regs.set_al(static_cast<uint8_t>(c));
    machine.interrupt(kFastConsoleVector, regs);
  }
}

}  // namespace

std::unique_ptr<ConsolePty> ConsolePty::open(host::Host& host, ChildConsole size) {
  host::Outcome<host::Pty> pty = host.open_pty({size.columns, size.rows});
  if (!pty.ok()) return nullptr;
  return std::unique_ptr<ConsolePty>(new ConsolePty(host, pty->master, pty->slave));
}

ConsolePty::~ConsolePty() {
  if (master_ >= 0) (void)host_.close(master_);
  close_child_end();
}

void ConsolePty::close_child_end() {
  if (slave_ >= 0) (void)host_.close(slave_);
  slave_ = -1;
}

bool ConsolePty::read_some(Machine& machine, size_t limit) {
  std::array<uint8_t, 65536> buffer{};
  size_t taken = 0;
  while (taken < limit) {
    const host::Outcome<size_t> n = host_.read(master_, buffer);
    if (!n.ok() && n.error() == EAGAIN) return true;
    // End of file, or EIO: every copy of the child's end is closed.
    if (!n.ok() || *n == 0) return false;
    taken += *n;
    decoded_.clear();
    decoder_.feed({reinterpret_cast<const char*>(buffer.data()), *n}, decoded_);
    pass(machine, decoded_);
  }
  return true;
}

host::Outcome<host::ChildState> ConsolePty::pass_output(Machine& machine, int pid) {
  using SteadyClock = std::chrono::steady_clock;
  bool open = true;
  std::optional<SteadyClock::time_point> stopped_at;
  host::Outcome<host::ChildState> state = host::ChildState{};
  for (;;) {
    if (open) {
      std::array<host::PollItem, 1> item{};
      item[0].fd = master_;
      // A signal cuts the wait short; the loop then looks at the stop.
      host_.poll(item, kWaitMs);
      open = read_some(machine, kReadRound);
    } else {
      host_.sleep_ms(kWaitMs);
    }
    state = host_.wait(pid, false);
    if (!state.ok()) return state;
    if (state->kind != host::ChildState::Kind::running) break;
    if (machine.keyboard().break_pending()) {
      if (!stopped_at) {
        signal_child(host_, pid, host::Signal::terminate);
        stopped_at = SteadyClock::now();
      } else if (SteadyClock::now() - *stopped_at >= kStopGrace) {
        signal_child(host_, pid, host::Signal::kill);
      }
    }
  }
  // What the child wrote just before it ended; a program it left behind
  // that still writes is not waited for.
  if (open) read_some(machine, kReadRound);
  decoded_.clear();
  decoder_.finish(decoded_);
  pass(machine, decoded_);
  machine.video().present();
  return state;
}

}  // namespace dos
