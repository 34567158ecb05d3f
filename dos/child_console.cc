#include "dos/child_console.h"

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "dos/cp437.h"
#include "dos/machine.h"

namespace dos {
namespace {

constexpr uint8_t kFastConsoleVector = 0x29;

void set_variable(std::vector<std::string>& env, std::string_view name, const std::string& value) {
  std::string entry = std::string(name) + "=" + value;
  for (std::string& e : env) {
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
      e = std::move(entry);
      return;
    }
  }
  env.push_back(std::move(entry));
}

}  // namespace

void set_console_environment(std::vector<std::string>& env, const ChildConsole& console) {
  set_variable(env, "TERM", "dumb");
  set_variable(env, "COLUMNS", std::to_string(console.columns));
  set_variable(env, "LINES", std::to_string(console.rows));
}

std::unique_ptr<ConsoleChannel> ConsoleChannel::open(host::Host& host, ChildConsole console) {
  if (console.controlling() || console.terminal) {
    host::Outcome<host::Pty> pty = host.open_pty({console.columns, console.rows});
    if (!pty.ok()) return nullptr;
    std::string path = console.controlling() ? pty->name : std::string();
    return std::unique_ptr<ConsoleChannel>(
        new ConsoleChannel(host, std::move(console), pty->master, pty->slave, std::move(path)));
  }
  host::Outcome<host::Pipe> pipe = host.make_pipe(false);
  if (!pipe.ok()) return nullptr;
  // Only our end waits for nothing; the child's blocks as a pipe does.
  if (!host.set_blocking(pipe->read_end, false).ok()) {
    (void)host.close(pipe->read_end);
    (void)host.close(pipe->write_end);
    return nullptr;
  }
  return std::unique_ptr<ConsoleChannel>(
      new ConsoleChannel(host, std::move(console), pipe->read_end, pipe->write_end, {}));
}

ConsoleChannel::~ConsoleChannel() {
  if (ours_ >= 0) (void)host_.close(ours_);
  close_child_end();
}

host::Redirect ConsoleChannel::child_handle() const {
  return terminal_path_.empty() ? host::Redirect::to(child_end_) : host::Redirect::terminal();
}

void ConsoleChannel::close_child_end() {
  if (child_end_ >= 0) (void)host_.close(child_end_);
  child_end_ = -1;
}

void ConsoleChannel::pass(Machine& machine) {
  if (decoded_.empty()) return;
  if (console_.write) {
    console_.write(decoded_);
    return;
  }
  for (char c : decoded_) {
    Registers regs;
    regs.set_al(static_cast<uint8_t>(c));
    machine.interrupt(kFastConsoleVector, regs);
  }
}

bool ConsoleChannel::pass_some(Machine& machine, size_t limit, bool& passed) {
  std::array<uint8_t, 65536> buffer{};
  size_t taken = 0;
  while (taken < limit) {
    const host::Outcome<size_t> n = host_.read(ours_, buffer);
    if (!n.ok() && n.error() == EAGAIN) return true;
    // End of file, or EIO: every copy of the child's end is closed.
    if (!n.ok() || *n == 0) return false;
    taken += *n;
    passed = true;
    decoded_.clear();
    decoder_.feed({reinterpret_cast<const char*>(buffer.data()), *n}, decoded_);
    pass(machine);
  }
  return true;
}

void ConsoleChannel::finish(Machine& machine) {
  decoded_.clear();
  decoder_.finish(decoded_);
  pass(machine);
}

void ConsoleChannel::type(std::string_view bytes) {
  // A child that reads no input fills the terminal's queue; what does not
  // fit is lost, as keys typed ahead are on a full BIOS buffer.
  (void)host_.write(ours_, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace dos
