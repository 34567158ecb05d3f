#include <string>
#include <vector>

#include "dos/host/service_manager.h"
#include "dos/machine.h"
#include "screen/console.h"
#include "service/service.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  dos::MachineOptions options = dos::Machine::host_options();
  options.ignore_broken_pipes = true;
  options.watch_directories = true;
  // The service manager's socket is the service's alone: what a request
  // runs must not speak for it.
  const std::string notify = std::string(dos::host::kNotifySocketVariable) + "=";
  std::erase_if(options.host_env, [&](const std::string& entry) { return entry.rfind(notify, 0) == 0; });
  dos::Machine machine(std::move(options));
  zymlan::screen::StdoutConsole console(machine);
  return zymlan::zymlan_main(machine, console, args);
}
