#include "dos/process.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include "dos/child_wait.h"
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

using host::parent_of_host;

// Host PATH ("/usr/bin:/opt/x") as DOS PATH ("C:\usr\bin;C:\opt\x;Z:\"):
// directories outside every mapping cannot be named in DOS and are left out.
// `host_dirs`, where given, gets the host directory of each entry.
std::string dos_path_list(const Drives& drives, std::string_view host_list, std::vector<std::string>* host_dirs) {
  const std::string builtin = std::string(1, Drives::kBuiltinDrive) + ":\\";
  std::string out;
  Drives::SeenNames seen;
  while (true) {
    size_t colon = host_list.find(':');
    std::string_view dir = host_list.substr(0, colon);
    if (!dir.empty()) {
      if (std::optional<DosPath> dos = drives.to_dos(dir, &seen)) {
        std::string text = dos->text();
        if (text != builtin) {
          out += text;
          out += ';';
          if (host_dirs) {
            std::string host(dir);
            while (host.size() > 1 && host.back() == '/') host.pop_back();
            host_dirs->push_back(std::move(host));
          }
        }
      }
    }
    if (colon == std::string_view::npos) break;
    host_list.remove_prefix(colon + 1);
  }
  if (host_dirs) host_dirs->push_back(drives.host_root(Drives::kBuiltinDrive).value_or(""));
  return out + builtin;
}

// Host directories as a host PATH.
std::string host_path_of(const std::vector<std::string>& dirs) {
  std::string out;
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    if (!out.empty()) out += ':';
    out += dir;
  }
  return out;
}

// DOS PATH back into host form, for host programs.
std::string host_path_list(const Drives& drives, std::string_view dos_list) {
  std::string out;
  while (true) {
    size_t semi = dos_list.find(';');
    std::string_view dir = trim_blanks(dos_list.substr(0, semi));
    if (!dir.empty()) {
      Result<HostPath> host = drives.resolve(dir);
      if (host.ok() && host->exists && host::is_directory(drives.host(), host->path)) {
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

Error executable_file(host::Host& host, const std::string& path) {
  host::Outcome<host::FileInfo> info = host.info(path);
  if (!info.ok()) return error_from_errno(info.error());
  if (!info->is_regular()) return Error::access_denied;
  if (!host.can_execute(path)) return Error::access_denied;
  return Error::none;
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

std::vector<std::string> dos_environment(const Machine& machine, std::vector<std::string>* path_dirs) {
  const Drives& drives = machine.drives();
  std::vector<std::string> out;
  bool have_comspec = false;
  bool have_path = false;
  for (const std::string& entry : machine.host_env()) {
    Entry e = split_entry(entry);
    if (e.name == "PATH") {
      have_path = true;
      out.push_back("PATH=" + dos_path_list(drives, e.value, path_dirs));
    } else if (is_temp_name(e.name)) {
      if (std::optional<DosPath> dos = drives.to_dos(e.value))
        out.push_back(std::string(e.name) + "=" + dos->text());
    } else {
      have_comspec = have_comspec || e.name == "COMSPEC";
      out.push_back(entry);
    }
  }
  if (!have_path) out.push_back("PATH=" + dos_path_list(drives, "", path_dirs));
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
      // A PATH as it came from the host goes back as the directories it
      // was made of, with no walk to each nor look at it: one gone since
      // stays, as in any shell's PATH.
      const std::vector<std::string>* dirs = machine.host_directories_of(e.value);
      out.push_back("PATH=" + (dirs ? host_path_of(*dirs) : host_path_list(drives, e.value)));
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
  host::Host& os = machine.host();
  if (host->exists) {
    Error e = executable_file(os, host->path);
    return e == Error::none ? R(host->path) : R::failure(e);
  }
  // PROG.EXE and PROG.COM stand for the host program `prog`.
  const std::string dir = parent_of_host(host->path);
  const std::string name = host->path.substr(host->path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return R::failure(Error::file_not_found);
  const std::string ext = dos_upper(std::string_view(name).substr(dot));
  if (ext != ".EXE" && ext != ".COM") return R::failure(Error::file_not_found);
  if (is_dos_command_word(std::string_view(name).substr(0, dot))) return R::failure(Error::file_not_found);
  std::optional<std::string> found = machine.drives().directories().find(dir, std::string_view(name).substr(0, dot));
  if (!found) return R::failure(Error::file_not_found);
  std::string path = host::join_host(dir, *found);
  Error e = executable_file(os, path);
  return e == Error::none ? R(path) : R::failure(e);
}

bool is_builtin_program(const Machine& machine, std::string_view host_path) {
  std::optional<std::string> root = machine.drives().host_root(Drives::kBuiltinDrive);
  return root && !root->empty() && parent_of_host(host_path) == *root;
}

Child::~Child() { wait(); }

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      machine_(std::exchange(other.machine_, nullptr)),
      stoppable_(other.stoppable_),
      console_(std::move(other.console_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    wait();
    pid_ = std::exchange(other.pid_, -1);
    machine_ = std::exchange(other.machine_, nullptr);
    stoppable_ = other.stoppable_;
    console_ = std::move(other.console_);
  }
  return *this;
}

void signal_child(host::Host& host, int pid, host::Signal signal) {
  if (host.leads_group(pid)) {
    (void)host.signal_group(pid, signal);
  } else {
    (void)host.signal(pid, signal);
  }
}

namespace {

// The termination of a waited-for host process, as DOS reports it.
ReturnCode return_code_of(const host::ChildState& state) {
  ReturnCode out;
  if (state.kind == host::ChildState::Kind::exited) {
    out.exit_code = static_cast<uint8_t>(state.exit_code);
  } else if (state.kind == host::ChildState::Kind::signalled) {
    out.termination = state.by_interrupt ? ReturnCode::Termination::ctrl_c : ReturnCode::Termination::critical_error;
  }
  return out;
}

}  // namespace

Result<ReturnCode> Child::wait() {
  if (pid_ < 0 || !machine_) return Result<ReturnCode>::failure(Error::bad_handle);
  host::Host& host = machine_->host();
  host::Outcome<host::ChildState> state = host::ChildState{};
  if (console_ || stoppable_) {
    state = wait_for_child(*machine_, pid_, console_.get());
    console_.reset();
  } else {
    state = host.wait(pid_, true);
  }
  pid_ = -1;
  if (!state.ok()) return Result<ReturnCode>::failure(error_from_errno(state.error()));
  return return_code_of(*state);
}

Result<Child> spawn(Machine& machine, const std::string& host_path, std::string_view tail,
                    ChildHandles handles, const std::vector<std::string>& dos_env) {
  using R = Result<Child>;
  Result<std::string> cwd = machine.drives().current_host_directory();
  if (!cwd.ok()) return R::failure(cwd.error());

  host::SpawnSpec spec;
  spec.program = host_path;
  spec.argv = {host_path};
  if (is_builtin_program(machine, host_path)) {
    if (!trim_blanks(tail).empty()) spec.argv.emplace_back(tail);
  } else {
    for (std::string& a : host_arguments(machine.drives(), tail)) spec.argv.push_back(std::move(a));
  }
  spec.env = host_environment(machine, dos_env);
  spec.directory = *cwd;

  const bool stoppable = machine.keyboard().catches_signals();
  spec.own_group = stoppable;
  spec.input = handles.input >= 0 ? host::Redirect::to(handles.input) : host::Redirect::null();
  if (handles.output >= 0) spec.output = host::Redirect::to(handles.output);
  if (handles.error >= 0) spec.error = host::Redirect::to(handles.error);
  // With a child console, the console is a pseudo-terminal or pipe of the
  // machine's; without one the console output is lost rather than let onto
  // the screen.
  std::unique_ptr<ConsoleChannel> console;
  const bool console_output = handles.output < 0 || handles.error < 0;
  if (machine.child_console() && console_output) {
    console = ConsoleChannel::open(machine.host(), *machine.child_console());
    const host::Redirect to_console = console ? console->child_handle() : host::Redirect::null();
    if (handles.output < 0) spec.output = to_console;
    if (handles.error < 0) spec.error = to_console;
    if (console) {
      spec.terminal = console->terminal_path();
      set_console_environment(spec.env, *machine.child_console());
    }
  }
  // A child of a program that takes stops, or of a console of ours, has a
  // session of its own: it never meets our terminal (no stop for reading
  // it, no signals from its keys), only the console's when that is its
  // controlling terminal.
  spec.own_session = stoppable || console != nullptr;

  host::Outcome<int> pid = machine.host().spawn(spec);
  if (!pid.ok()) return R::failure(pid.error() == ENOEXEC ? Error::access_denied : error_from_errno(pid.error()));
  if (!console) return Child(*pid, machine, stoppable);
  console->close_child_end();
  machine.video().present();
  return Child(*pid, machine, stoppable, std::move(console));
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
