#include "dos/machine.h"

#include <unistd.h>

#include <climits>
#include <utility>

extern char** environ;

namespace dos {

Machine::Machine(MachineOptions options)
    : host_env_(std::move(options.host_env)),
      drives_(host_env_, options.host_cwd, std::move(options.builtin_dir)),
      files_(drives_, faults_),
      clock_(options.clock ? std::move(options.clock) : std::make_unique<HostClock>()) {
  if (options.arena.environment.empty()) options.arena.environment = host_env_;
  if (options.arena.program_path.empty() && !options.program_host_path.empty()) {
    if (auto dos_path = drives_.to_dos(options.program_host_path)) options.arena.program_path = dos_upper(dos_path->text());
  }
  arena_ = std::make_unique<Arena>(options.arena);
  if (options.raw_terminal) terminal_ = std::make_unique<bios::Terminal>();
  keyboard_ = std::make_unique<bios::Keyboard>(options.keyboard);
}

MachineOptions Machine::host_options() {
  MachineOptions out;
  out.keyboard = bios::KeyboardOptions{};
  out.raw_terminal = true;
  for (char** e = environ; e && *e; ++e) out.host_env.emplace_back(*e);
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) out.host_cwd = cwd;
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<size_t>(n));
    out.program_host_path = dir;
    dir.resize(dir.rfind('/'));
    out.builtin_dir = dir + "/zdrive";
  }
  return out;
}

}  // namespace dos
