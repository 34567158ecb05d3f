#include "tests/support/launcher_machine.h"

#include <sys/stat.h>

namespace test {

LauncherMachine::LauncherMachine() {
  make_dir(dir_ / "WORK");
  make_dir(dir_ / "ZDRIVE");
  restart({});
}

void LauncherMachine::restart(std::vector<std::string> env) { restart(std::move(env), {}); }

void LauncherMachine::restart(std::vector<std::string> env,
                              const std::function<void(dos::MachineOptions&)>& adjust) {
  dos::MachineOptions options;
  options.host = host_;
  options.host_env = std::move(env);
  options.host_env.push_back("DOS_DRIVE_C=" + dir_.path());
  options.host_cwd = dir_ / "WORK";
  options.builtin_dir = dir_ / "ZDRIVE";
  if (adjust) adjust(options);
  machine_ = std::make_unique<dos::Machine>(std::move(options));
  state_ = {};
}

void LauncherMachine::file(std::string_view relative, std::string_view content) {
  std::string path = dir_ / relative;
  make_dir(path.substr(0, path.rfind('/')));
  write_file(path, content);
}

void LauncherMachine::program(std::string_view relative, std::string_view script) {
  file(relative, "#!/bin/sh\n" + std::string(script) + "\n");
  ::chmod(host(relative).c_str(), 0755);
}

}  // namespace test
