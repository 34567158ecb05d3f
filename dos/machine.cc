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
      clock_(options.clock ? std::move(options.clock) : std::make_unique<HostClock>()) {}

MachineOptions Machine::host_options() {
  MachineOptions out;
  for (char** e = environ; e && *e; ++e) out.host_env.emplace_back(*e);
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) out.host_cwd = cwd;
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<size_t>(n));
    dir.resize(dir.rfind('/'));
    out.builtin_dir = dir + "/zdrive";
  }
  return out;
}

}  // namespace dos
