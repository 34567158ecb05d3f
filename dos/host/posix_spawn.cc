// PosixHost::spawn: a child started by vfork and execve.
//
// posix_spawn would do the same, but its child puts every one of the 64
// signals back to its default (64 system calls) and runs on a stack mapped
// for each start: together about 50 µs of every command a board runs, a
// tenth of starting a small program. Here the child puts back only the
// signals this process ignores or catches, which the kernel lists.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host/posix_host.h"

namespace dos::host {
namespace {

// What the child does to one of its standard handles.
struct HandleAction {
  enum class Kind : uint8_t { none, open, duplicate };
  Kind kind = Kind::none;
  int number = -1;             // the handle made
  const char* path = nullptr;  // open: what is opened there
  int flags = 0;               // open: how
  int from = -1;               // duplicate: the parent's handle
};

// All a child needs, made before it starts: it must not allocate.
struct ChildPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  std::array<HandleAction, 3> handles{};
  const char* directory = nullptr;  // none: the parent's
  uint64_t reset = 0;               // signals put back to their default
  bool own_session = false;
  bool own_group = false;
};

// The signals whose action is not the default here ("SigIgn" and "SigCgt"
// of /proc/self/status), as a mask of bit (signal - 1); every signal when
// that cannot be read.
uint64_t changed_signals(Host& host) {
  const std::string text = read_file(host, "/proc/self/status", 1 << 16).value_or("");
  auto mask = [&](std::string_view field) -> std::optional<uint64_t> {
    const size_t at = text.find(field);
    if (at == std::string::npos) return std::nullopt;
    uint64_t out = 0;
    int digits = 0;
    for (size_t i = at + field.size(); i < text.size() && text[i] != '\n'; ++i) {
      const char c = text[i];
      if (c == '\t' || c == ' ') continue;
      const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (value < 0 || ++digits > 16) return std::nullopt;
      out = out << 4 | static_cast<uint64_t>(value);
    }
    if (digits == 0) return std::nullopt;
    return out;
  };
  const std::optional<uint64_t> ignored = mask("\nSigIgn:");
  const std::optional<uint64_t> caught = mask("\nSigCgt:");
  if (!ignored || !caught) return ~uint64_t{0};
  return *ignored | *caught;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// In the child, which shares the parent's memory until it execs: system
// calls only, on what the parent made ready.
int take_handle(const HandleAction& action) {
  switch (action.kind) {
    case HandleAction::Kind::none: return 0;
    case HandleAction::Kind::open: {
      const int fd = ::open(action.path, action.flags);
      if (fd < 0) return errno;
      if (fd == action.number) return 0;
      const bool moved = ::dup2(fd, action.number) >= 0;
      const int why = errno;
      ::close(fd);
      return moved ? 0 : why;
    }
    case HandleAction::Kind::duplicate:
      // A handle duplicated onto itself must still reach the program.
      if (action.from == action.number) return ::fcntl(action.number, F_SETFD, 0) < 0 ? errno : 0;
      return ::dup2(action.from, action.number) < 0 ? errno : 0;
  }
  return 0;
}

// The child: puts back the signals, takes its session or group, handles
// and directory, and becomes the program; `error` gets why not.
[[noreturn]] __attribute__((noinline)) void run_child(const ChildPlan& plan, volatile int* error) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig <= 64; ++sig) {
    if (plan.reset & (uint64_t{1} << (sig - 1))) (void)::sigaction(sig, &defaults, nullptr);
  }
  int why = 0;
  if (plan.own_session) {
    // A session leader leads its group already.
    if (::setsid() < 0) why = errno;
  } else if (plan.own_group) {
    if (::setpgid(0, 0) < 0) why = errno;
  }
  for (const HandleAction& action : plan.handles) {
    if (why == 0) why = take_handle(action);
  }
  if (why == 0 && plan.directory && ::chdir(plan.directory) < 0) why = errno;
  if (why == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program, plan.argv, plan.envp);
    why = errno;
  }
  *error = why;
  ::_exit(127);
}

}  // namespace

Outcome<int> PosixHost::spawn(const SpawnSpec& spec) {
  std::vector<std::string> argv = spec.argv;
  std::vector<std::string> env = spec.env;
  std::vector<char*> argp = pointers(argv);
  std::vector<char*> envp = pointers(env);
  ChildPlan plan;
  plan.program = spec.program.c_str();
  plan.argv = argp.data();
  plan.envp = envp.data();
  plan.directory = spec.directory.empty() ? nullptr : spec.directory.c_str();
  plan.own_session = spec.own_session;
  plan.own_group = spec.own_group;
  int terminal_at = -1;  // the handle that opened the terminal, for the others
  const Redirect* redirects[] = {&spec.input, &spec.output, &spec.error};
  for (int number = 0; number < 3; ++number) {
    const Redirect& where = *redirects[number];
    HandleAction& action = plan.handles[static_cast<size_t>(number)];
    action.number = number;
    switch (where.kind) {
      case Redirect::Kind::inherit: break;
      case Redirect::Kind::null:
        action.kind = HandleAction::Kind::open;
        action.path = "/dev/null";
        action.flags = number == 0 ? O_RDONLY : O_WRONLY;
        break;
      case Redirect::Kind::descriptor:
        action.kind = HandleAction::Kind::duplicate;
        action.from = where.fd;
        break;
      case Redirect::Kind::terminal:
        if (spec.terminal.empty()) break;
        if (terminal_at < 0) {
          // Without O_NOCTTY, in a new session: it becomes the controlling
          // terminal.
          action.kind = HandleAction::Kind::open;
          action.path = spec.terminal.c_str();
          action.flags = O_RDWR;
          terminal_at = number;
        } else {
          action.kind = HandleAction::Kind::duplicate;
          action.from = terminal_at;
        }
        break;
    }
  }
  plan.reset = changed_signals(*this);

  // Blocked until the child's handlers are the defaults: a signal that came
  // first would run this process's handler in the child.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  volatile int child_error = 0;
  const pid_t pid = ::vfork();
  if (pid == 0) run_child(plan, &child_error);
  const int spawn_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return Outcome<int>::failure(spawn_error);
  if (child_error != 0) {
    // The child never ran the program: reaped here, as posix_spawn does.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return Outcome<int>::failure(child_error);
  }
  return static_cast<int>(pid);
}

}  // namespace dos::host
