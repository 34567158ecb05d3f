// PosixHost: processes, pipes and pseudo-terminals.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "dos/host/posix_host.h"

namespace dos::host {
namespace {

// Maps process control, pipes and pseudo-terminals onto Linux system calls and files under /proc.
// Signals pass through one translation, where the test signal becomes 0, which kill only checks
// and does not deliver. The calls share no state, and the descriptors made here are closed on
// exec, so a child gets one only when it is handed over on purpose.
int number_of(Signal signal) {
  switch (signal) {
    case Signal::interrupt: return SIGINT;
    case Signal::terminate: return SIGTERM;
    case Signal::kill: return SIGKILL;
    case Signal::hangup: return SIGHUP;
    case Signal::stop: return SIGSTOP;
    case Signal::cont: return SIGCONT;
    case Signal::test: return 0;
  }
  // Reached only by a value outside the enumeration, which then sends nothing.
  return 0;
}

}  // namespace

Outcome<ChildState> PosixHost::wait(int pid, bool block, bool stopped) {
  int status = 0;
  int options = block ? 0 : WNOHANG;
  if (stopped) options |= WUNTRACED;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, options);
    // A signal handler that ran here cut the wait short; the child's state is still to be
    // collected.
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return Outcome<ChildState>::failure(errno);
    ChildState out;
    // Only WNOHANG gives 0: the child exists but has nothing to report.
    if (done == 0) return out;
    if (WIFEXITED(status)) {
      out.kind = ChildState::Kind::exited;
      // Only the low eight bits of an exit code survive: exit(256) arrives as 0.
      out.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      out.kind = ChildState::Kind::signalled;
      out.by_interrupt = WTERMSIG(status) == SIGINT;
    } else if (WIFSTOPPED(status)) {
      out.kind = ChildState::Kind::stopped;
    }
    return out;
  }
}

Status PosixHost::signal(int pid, Signal signal) {
  if (::kill(pid, number_of(signal)) != 0) return Status::failure(errno);
  return {};
}

Status PosixHost::signal_group(int group, Signal signal) {
  // A negative pid means a group to kill: group 4321 is passed as -4321.
  if (::kill(-group, number_of(signal)) != 0) return Status::failure(errno);
  return {};
}

// On failure getpgid gives -1, which matches no real pid.
bool PosixHost::leads_group(int pid) { return ::getpgid(pid) == pid; }

Outcome<int> PosixHost::watch_process(int pid) {
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return Outcome<int>::failure(errno);
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

int PosixHost::process_id() { return static_cast<int>(::getpid()); }

int PosixHost::parent_process_id() { return static_cast<int>(::getppid()); }

uint32_t PosixHost::user_id() { return static_cast<uint32_t>(::geteuid()); }

Outcome<std::string> PosixHost::executable_of(int pid) {
  return read_link(pid == process_id() ? std::string("/proc/self/exe") : "/proc/" + std::to_string(pid) + "/exe");
}

Outcome<int> PosixHost::parent_of(int pid) {
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
  if (!f) return Outcome<int>::failure(errno);
  std::array<char, 1024> buffer{};
  // One byte less than the buffer is ample, as the parent's id stands near the start of the line.
  const size_t n = std::fread(buffer.data(), 1, buffer.size() - 1, f);
  std::fclose(f);
  const std::string stat(buffer.data(), n);
  // The last parenthesis ends the name even if the name holds some itself, since only the state
  // and numbers follow.
  const size_t close = stat.rfind(')');
  // A process that ended after the open leaves nothing to read, and so lands here as ESRCH. The
  // parent's id starts four past the parenthesis: in "42 (sh) S 7 42" that is at 6, the state at 8
  // and the parent, 7, at 10.
  if (close == std::string::npos || close + 4 >= stat.size()) return Outcome<int>::failure(ESRCH);
  return std::atoi(stat.c_str() + close + 4);
}

Outcome<Pipe> PosixHost::make_pipe(bool nonblocking) {
  std::array<int, 2> ends{};
  // Set as the pipe is made, the flags leave no moment in which a child started by another thread
  // could inherit the ends.
  if (::pipe2(ends.data(), O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) != 0) return Outcome<Pipe>::failure(errno);
  return Pipe{ends[0], ends[1]};
}

Outcome<Pty> PosixHost::open_pty(TerminalSize size) {
  // O_NOCTTY keeps the terminal from becoming this process's controlling one.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return Outcome<Pty>::failure(errno);
  std::array<char, 128> name{};
  // The slave can be opened only after unlockpt, and its name is needed for that.
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name.data(), name.size()) != 0) {
    // Kept first, because close may overwrite errno.
    const int why = errno;
    ::close(master);
    return Outcome<Pty>::failure(why);
  }
  const int slave = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    const int why = errno;
    ::close(master);
    return Outcome<Pty>::failure(why);
  }
  winsize ws{};
  // The kernel's fields are 16 bits wide, so sizes up to 65535 pass unchanged.
  ws.ws_col = static_cast<unsigned short>(size.columns);
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ::ioctl(slave, TIOCSWINSZ, &ws);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // The slave itself stays blocking, as programs expect of a terminal.
  return Pty{master, slave, name.data()};
}

}  // namespace dos::host
