#include "dos/child_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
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

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void pass(Machine& machine, std::string_view bytes) {
  for (char c : bytes) {
    Registers regs;
    regs.set_al(static_cast<uint8_t>(c));
    machine.interrupt(kFastConsoleVector, regs);
  }
}

}  // namespace

std::unique_ptr<ConsolePty> ConsolePty::open(ChildConsole size) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return nullptr;
  std::array<char, 128> name{};
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name.data(), name.size()) != 0) {
    ::close(master);
    return nullptr;
  }
  int slave = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return nullptr;
  }
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(size.columns);
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ::ioctl(slave, TIOCSWINSZ, &ws);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<ConsolePty>(new ConsolePty(master, slave));
}

ConsolePty::~ConsolePty() {
  close_fd(master_);
  close_fd(slave_);
}

void ConsolePty::close_child_end() { close_fd(slave_); }

bool ConsolePty::read_some(Machine& machine, size_t limit) {
  std::array<char, 65536> buffer{};
  size_t taken = 0;
  while (taken < limit) {
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    // End of file, or EIO: every copy of the child's end is closed.
    if (n <= 0) return false;
    taken += static_cast<size_t>(n);
    decoded_.clear();
    decoder_.feed({buffer.data(), static_cast<size_t>(n)}, decoded_);
    pass(machine, decoded_);
  }
  return true;
}

int ConsolePty::pass_output(Machine& machine, pid_t pid) {
  using SteadyClock = std::chrono::steady_clock;
  bool open = true;
  std::optional<SteadyClock::time_point> stopped_at;
  int status = 0;
  for (;;) {
    if (open) {
      pollfd p{master_, POLLIN, 0};
      // A signal cuts the wait short; the loop then looks at the stop.
      ::poll(&p, 1, kWaitMs);
      open = read_some(machine, kReadRound);
    } else {
      ::usleep(kWaitMs * 1000);
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (machine.keyboard().break_pending()) {
      if (!stopped_at) {
        signal_child(pid, SIGTERM);
        stopped_at = SteadyClock::now();
      } else if (SteadyClock::now() - *stopped_at >= kStopGrace) {
        signal_child(pid, SIGKILL);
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
  return status;
}

}  // namespace dos
