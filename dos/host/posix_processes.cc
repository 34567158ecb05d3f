// PosixHost: processes, pipes and pseudo-terminals.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
  return 0;
}

// Owns the posix_spawn attribute objects for one start.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    // A parent that ignores SIGINT must not pass that on to the child.
    ::posix_spawnattr_setsigdefault(&attr_, &all);
    ::posix_spawnattr_setsigmask(&attr_, &none);
    flags_ = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void own_group() {
    ::posix_spawnattr_setpgroup(&attr_, 0);
    flags_ |= POSIX_SPAWN_SETPGROUP;
  }
  // The session comes before the file actions, so the first open of the
  // terminal, without O_NOCTTY, makes it the controlling one.
  void own_session(const std::string& terminal) {
    flags_ |= POSIX_SPAWN_SETSID;
    terminal_ = terminal;
  }
  void redirect(const Redirect& where, int number) {
    switch (where.kind) {
      case Redirect::Kind::inherit: return;
      case Redirect::Kind::null:
        ::posix_spawn_file_actions_addopen(&actions_, number, "/dev/null", number == 0 ? O_RDONLY : O_WRONLY, 0);
        return;
      case Redirect::Kind::descriptor: ::posix_spawn_file_actions_adddup2(&actions_, where.fd, number); return;
      case Redirect::Kind::terminal:
        if (terminal_.empty()) return;
        if (terminal_fd_ < 0) {
          ::posix_spawn_file_actions_addopen(&actions_, number, terminal_.c_str(), O_RDWR, 0);
          terminal_fd_ = number;
        } else {
          ::posix_spawn_file_actions_adddup2(&actions_, terminal_fd_, number);
        }
        return;
    }
  }
  void directory(const std::string& dir) {
    if (!dir.empty()) ::posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() {
    ::posix_spawnattr_setflags(&attr_, flags_);
    return &attr_;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  short flags_ = 0;
  std::string terminal_;  // the path the first terminal handle opens
  int terminal_fd_ = -1;  // the handle that has it open
};

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Outcome<int> PosixHost::spawn(const SpawnSpec& spec) {
  SpawnSetup setup;
  // A session leader leads its group already; setpgid would fail for it.
  if (spec.own_session) {
    setup.own_session(spec.terminal);
  } else if (spec.own_group) {
    setup.own_group();
  }
  setup.redirect(spec.input, STDIN_FILENO);
  setup.redirect(spec.output, STDOUT_FILENO);
  setup.redirect(spec.error, STDERR_FILENO);
  setup.directory(spec.directory);
  std::vector<std::string> argv = spec.argv;
  std::vector<std::string> env = spec.env;
  std::vector<char*> argp = pointers(argv);
  std::vector<char*> envp = pointers(env);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, spec.program.c_str(), setup.actions(), setup.attr(), argp.data(), envp.data());
  if (rc != 0) return Outcome<int>::failure(rc);
  return static_cast<int>(pid);
}

Outcome<ChildState> PosixHost::wait(int pid, bool block, bool stopped) {
  int status = 0;
  int options = block ? 0 : WNOHANG;
  if (stopped) options |= WUNTRACED;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, options);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return Outcome<ChildState>::failure(errno);
    ChildState out;
    if (done == 0) return out;
    if (WIFEXITED(status)) {
      out.kind = ChildState::Kind::exited;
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
  if (::kill(-group, number_of(signal)) != 0) return Status::failure(errno);
  return {};
}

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
  const size_t n = std::fread(buffer.data(), 1, buffer.size() - 1, f);
  std::fclose(f);
  const std::string stat(buffer.data(), n);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return Outcome<int>::failure(ESRCH);
  return std::atoi(stat.c_str() + close + 4);
}

Outcome<Pipe> PosixHost::make_pipe(bool nonblocking) {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) != 0) return Outcome<Pipe>::failure(errno);
  return Pipe{ends[0], ends[1]};
}

Outcome<Pty> PosixHost::open_pty(TerminalSize size) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return Outcome<Pty>::failure(errno);
  std::array<char, 128> name{};
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name.data(), name.size()) != 0) {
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
  ws.ws_col = static_cast<unsigned short>(size.columns);
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ::ioctl(slave, TIOCSWINSZ, &ws);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  return Pty{master, slave, name.data()};
}

}  // namespace dos::host
