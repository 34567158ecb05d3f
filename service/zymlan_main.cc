#include <csignal>
#include <string>
#include <vector>

#include "dos/host/service_manager.h"
#include "dos/machine.h"
#include "screen/console.h"
#include "service/service.h"

int main(int argc, char** argv) {
  // A closed standard output must not end an unattended service.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  zymlan::screen::StdoutConsole console;
  dos::MachineOptions options = dos::Machine::host_options();
  // The service manager's socket is the service's alone: what a request
  // runs must not speak for it.
  const std::string notify = std::string(dos::host::kNotifySocketVariable) + "=";
  std::erase_if(options.host_env, [&](const std::string& entry) { return entry.rfind(notify, 0) == 0; });
  dos::Machine machine(std::move(options));
  return zymlan::zymlan_main(machine, console, args);
}
