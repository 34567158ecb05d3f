#include "dos/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include "dos/command_tail.h"
#include "dos/command_words.h"
#include "dos/machine.h"

namespace dos {
namespace {

constexpr std::string_view kDefaultComspec = "Z:\\COMMAND.COM";

struct Entry {
  std::string_view name;
  std::string_view value;
};

Entry split_entry(std::string_view entry) {
  size_t eq = entry.find('=');
  if (eq == std::string_view::npos) return {entry, {}};
  return {entry.substr(0, eq), entry.substr(eq + 1)};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_directory(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parent_of(std::string_view host) {
  size_t slash = host.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(host.substr(0, slash));
}

// Host PATH ("/usr/bin:/opt/x") as DOS PATH ("C:\usr\bin;C:\opt\x;Z:\"):
// directories outside every mapping cannot be named in DOS and are left out.
std::string dos_path_list(const Drives& drives, std::string_view host_list) {
  const std::string builtin = std::string(1, Drives::kBuiltinDrive) + ":\\";
  std::string out;
  while (true) {
    size_t colon = host_list.find(':');
    std::string_view dir = host_list.substr(0, colon);
    if (!dir.empty()) {
      if (std::optional<DosPath> dos = drives.to_dos(dir)) {
        std::string text = dos->text();
        if (text != builtin) {
          out += text;
          out += ';';
        }
      }
    }
    if (colon == std::string_view::npos) break;
    host_list.remove_prefix(colon + 1);
  }
  return out + builtin;
}

// DOS PATH back into host form, for host programs.
std::string host_path_list(const Drives& drives, std::string_view dos_list) {
  std::string out;
  while (true) {
    size_t semi = dos_list.find(';');
    std::string_view dir = trim_blanks(dos_list.substr(0, semi));
    if (!dir.empty()) {
      Result<HostPath> host = drives.resolve(dir);
      if (host.ok() && host->exists && is_directory(host->path)) {
        if (!out.empty()) out += ':';
        out += host->path;
      }
    }
    if (semi == std::string_view::npos) break;
    dos_list.remove_prefix(semi + 1);
  }
  return out;
}

bool is_temp_name(std::string_view name) { return name == "TMP" || name == "TEMP"; }

Error executable_file(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return error_from_errno(errno);
  if (!S_ISREG(st.st_mode)) return Error::access_denied;
  if (::access(host.c_str(), X_OK) != 0) return Error::access_denied;
  return Error::none;
}

// The termination of a waited-for host process, as DOS reports it.
ReturnCode return_code_of(int status) {
  ReturnCode out;
  if (WIFEXITED(status)) {
    out.exit_code = static_cast<uint8_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    out.termination = WTERMSIG(status) == SIGINT ? ReturnCode::Termination::ctrl_c
                                                 : ReturnCode::Termination::critical_error;
  }
  return out;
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
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The child leads a process group of its own, so that a stop reaches
  // every program it starts.
  void own_group() {
    ::posix_spawnattr_setpgroup(&attr_, 0);
    short flags = 0;
    ::posix_spawnattr_getflags(&attr_, &flags);
    ::posix_spawnattr_setflags(&attr_, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
  }

  posix_spawn_file_actions_t* actions() { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::optional<std::string> find_variable(const std::vector<std::string>& env, std::string_view name) {
  const std::string* loose = nullptr;
  for (const std::string& entry : env) {
    Entry e = split_entry(entry);
    if (e.name == name) return std::string(e.value);
    if (!loose && dos_iequal(e.name, name)) loose = &entry;
  }
  if (loose) return std::string(split_entry(*loose).value);
  return std::nullopt;
}

std::vector<std::string> dos_environment(const Machine& machine) {
  const Drives& drives = machine.drives();
  std::vector<std::string> out;
  bool have_comspec = false;
  bool have_path = false;
  for (const std::string& entry : machine.host_env()) {
    Entry e = split_entry(entry);
    if (e.name == "PATH") {
      have_path = true;
      out.push_back("PATH=" + dos_path_list(drives, e.value));
    } else if (is_temp_name(e.name)) {
      if (std::optional<DosPath> dos = drives.to_dos(e.value))
        out.push_back(std::string(e.name) + "=" + dos->text());
    } else {
      have_comspec = have_comspec || e.name == "COMSPEC";
      out.push_back(entry);
    }
  }
  if (!have_path) out.push_back("PATH=" + dos_path_list(drives, ""));
  if (!have_comspec) out.push_back("COMSPEC=" + std::string(kDefaultComspec));
  return out;
}

std::optional<std::string> getenv(const Machine& machine, std::string_view name) {
  return find_variable(dos_environment(machine), name);
}

std::vector<std::string> unreachable_path_directories(const Machine& machine) {
  std::vector<std::string> out;
  std::optional<std::string> host_path = find_variable(machine.host_env(), "PATH");
  std::string_view list = host_path ? std::string_view(*host_path) : std::string_view();
  while (!list.empty()) {
    size_t colon = list.find(':');
    std::string_view dir = list.substr(0, colon);
    if (!dir.empty() && !machine.drives().to_dos(dir)) out.emplace_back(dir);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return out;
}

std::vector<std::string> host_environment(const Machine& machine,
                                          const std::vector<std::string>& dos_env) {
  const Drives& drives = machine.drives();
  std::vector<std::string> out;
  out.reserve(dos_env.size());
  for (const std::string& entry : dos_env) {
    Entry e = split_entry(entry);
    if (e.name == "PATH") {
      out.push_back("PATH=" + host_path_list(drives, e.value));
    } else if (is_temp_name(e.name)) {
      Result<HostPath> host = drives.resolve(trim_blanks(e.value));
      if (host.ok() && host->exists) out.push_back(std::string(e.name) + "=" + host->path);
    } else {
      out.push_back(entry);
    }
  }
  return out;
}

Result<std::string> resolve_program(const Machine& machine, std::string_view program) {
  using R = Result<std::string>;
  Result<HostPath> host = machine.drives().resolve(trim_blanks(program));
  if (!host.ok()) return R::failure(host.error());
  if (host->exists) {
    Error e = executable_file(host->path);
    return e == Error::none ? R(host->path) : R::failure(e);
  }
  // PROG.EXE and PROG.COM stand for the host program `prog`.
  const std::string dir = parent_of(host->path);
  const std::string name = host->path.substr(host->path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return R::failure(Error::file_not_found);
  const std::string ext = dos_upper(std::string_view(name).substr(dot));
  if (ext != ".EXE" && ext != ".COM") return R::failure(Error::file_not_found);
  if (is_dos_command_word(std::string_view(name).substr(0, dot))) return R::failure(Error::file_not_found);
  std::optional<std::string> found = find_entry(dir, std::string_view(name).substr(0, dot));
  if (!found) return R::failure(Error::file_not_found);
  std::string path = (dir == "/" ? "" : dir) + "/" + *found;
  Error e = executable_file(path);
  return e == Error::none ? R(path) : R::failure(e);
}

bool is_builtin_program(const Machine& machine, std::string_view host_path) {
  std::optional<std::string> root = machine.drives().host_root(Drives::kBuiltinDrive);
  return root && !root->empty() && parent_of(host_path) == *root;
}

Child::~Child() { wait(); }

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      machine_(std::exchange(other.machine_, nullptr)),
      console_(std::move(other.console_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    wait();
    pid_ = std::exchange(other.pid_, -1);
    machine_ = std::exchange(other.machine_, nullptr);
    console_ = std::move(other.console_);
  }
  return *this;
}

void signal_child(int pid, int signal) { ::kill(::getpgid(pid) == pid ? -pid : pid, signal); }

namespace {

// Waits for the child (the leader of its own process group), ending the
// group on a stop. The status, or -1 with errno.
int wait_stoppable(bios::Keyboard& keyboard, pid_t pid) {
  using SteadyClock = std::chrono::steady_clock;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<SteadyClock::time_point> stopped_at;
  bool stop_seen = false;  // the stop descriptor woke us without a stop
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      if (pidfd >= 0) ::close(pidfd);
      return -1;
    }
    if (keyboard.break_pending()) {
      if (!stopped_at) {
        ::kill(-pid, SIGTERM);
        stopped_at = SteadyClock::now();
      } else if (SteadyClock::now() - *stopped_at >= kStopGrace) {
        ::kill(-pid, SIGKILL);
      }
    }
    std::array<pollfd, 2> fds{};
    nfds_t used = 0;
    if (pidfd >= 0) fds[used++] = {pidfd, POLLIN, 0};
    const bool watch_stop = !stopped_at && !stop_seen;
    if (watch_stop) fds[used++] = {keyboard.stop_fd(), POLLIN, 0};
    const int timeout_ms = (pidfd < 0 || !watch_stop) ? 50 : -1;
    ::poll(fds.data(), used, timeout_ms);
    if (watch_stop && (fds[used - 1].revents & POLLIN) != 0 && !keyboard.break_pending()) stop_seen = true;
  }
  if (pidfd >= 0) ::close(pidfd);
  if (stopped_at) {
    // What the leader left of its group gets the rest of the grace.
    while (::kill(-pid, 0) == 0 && SteadyClock::now() - *stopped_at < kStopGrace) ::usleep(50'000);
    ::kill(-pid, SIGKILL);
  }
  return status;
}

}  // namespace

Result<ReturnCode> Child::wait() {
  if (pid_ < 0) return Result<ReturnCode>::failure(Error::bad_handle);
  int status = 0;
  pid_t done = pid_;
  if (console_) {
    status = console_->pass_output(*machine_, pid_);
    if (status < 0) done = -1;
    console_.reset();
  } else if (machine_ && machine_->keyboard().catches_signals()) {
    status = wait_stoppable(machine_->keyboard(), pid_);
    if (status < 0) done = -1;
  } else {
    do {
      done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
  }
  pid_ = -1;
  if (done < 0) return Result<ReturnCode>::failure(error_from_errno(errno));
  return return_code_of(status);
}

Result<Child> spawn(Machine& machine, const std::string& host_path, std::string_view tail,
                    ChildHandles handles, const std::vector<std::string>& dos_env) {
  using R = Result<Child>;
  Result<std::string> cwd = machine.drives().current_host_directory();
  if (!cwd.ok()) return R::failure(cwd.error());

  std::vector<std::string> argv{host_path};
  if (is_builtin_program(machine, host_path)) {
    if (!trim_blanks(tail).empty()) argv.emplace_back(tail);
  } else {
    for (std::string& a : host_arguments(machine.drives(), tail)) argv.push_back(std::move(a));
  }
  std::vector<std::string> env = host_environment(machine, dos_env);

  SpawnSetup setup;
  const bool stoppable = machine.keyboard().catches_signals();
  if (stoppable) setup.own_group();
  if (handles.input >= 0) {
    ::posix_spawn_file_actions_adddup2(setup.actions(), handles.input, STDIN_FILENO);
  } else {
    ::posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // In full-screen mode the console is a pseudo-terminal of the machine's;
  // without one the console output is lost rather than let onto the screen.
  std::unique_ptr<ConsolePty> console;
  const bool console_output = handles.output < 0 || handles.error < 0;
  if (machine.child_console() && console_output) {
    console = ConsolePty::open(*machine.child_console());
    for (const auto& [handle, number] : {std::pair{handles.output, STDOUT_FILENO}, std::pair{handles.error, STDERR_FILENO}}) {
      if (handle >= 0) continue;
      if (console) {
        ::posix_spawn_file_actions_adddup2(setup.actions(), console->child_end(), number);
      } else {
        ::posix_spawn_file_actions_addopen(setup.actions(), number, "/dev/null", O_WRONLY, 0);
      }
    }
  }
  if (handles.output >= 0) ::posix_spawn_file_actions_adddup2(setup.actions(), handles.output, STDOUT_FILENO);
  if (handles.error >= 0) ::posix_spawn_file_actions_adddup2(setup.actions(), handles.error, STDERR_FILENO);
  ::posix_spawn_file_actions_addchdir_np(setup.actions(), cwd->c_str());

  std::vector<char*> argp = pointers(argv);
  std::vector<char*> envp = pointers(env);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, host_path.c_str(), setup.actions(), setup.attr(), argp.data(), envp.data());
  if (rc != 0) return R::failure(rc == ENOEXEC ? Error::access_denied : error_from_errno(rc));
  if (!console) return stoppable ? Child(pid, machine, nullptr) : Child(pid);
  console->close_child_end();
  machine.video().present();
  return Child(pid, machine, std::move(console));
}

Result<ReturnCode> exec(Machine& machine, std::string_view program, std::string_view tail,
                        ChildHandles handles, const std::vector<std::string>& dos_env) {
  Result<std::string> host = resolve_program(machine, program);
  if (!host.ok()) return Result<ReturnCode>::failure(host.error());
  Result<Child> child = spawn(machine, *host, tail, handles, dos_env);
  if (!child.ok()) return Result<ReturnCode>::failure(child.error());
  return child->wait();
}

Result<ReturnCode> exec(Machine& machine, std::string_view program, std::string_view tail,
                        ChildHandles handles) {
  return exec(machine, program, tail, handles, dos_environment(machine));
}

Comspec comspec(const Machine& machine) {
  std::string value = getenv(machine, "COMSPEC").value_or(std::string(kDefaultComspec));
  std::string_view text = trim_blanks(value);
  size_t blank = text.find_first_of(" \t");
  Comspec out;
  out.path = std::string(text.substr(0, blank));
  if (blank != std::string_view::npos) out.options = std::string(trim_blanks(text.substr(blank)));
  if (out.path.empty()) out.path = std::string(kDefaultComspec);
  return out;
}

int system(Machine& machine, std::string_view line) {
  Comspec interpreter = comspec(machine);
  std::string tail = interpreter.options;
  if (!tail.empty()) tail += ' ';
  tail += "/c ";
  tail += line;
  Result<ReturnCode> rc = exec(machine, interpreter.path, tail);
  if (!rc.ok()) return -1;
  if (rc->termination != ReturnCode::Termination::normal) return 255;
  return rc->exit_code;
}

}  // namespace dos
