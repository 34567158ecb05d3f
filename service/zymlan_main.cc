#include <string>
#include <vector>

#include "dos/machine.h"
#include "screen/console.h"
#include "service/service.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  dos::MachineOptions options = dos::Machine::host_options();
  options.ignore_broken_pipes = true;
  dos::Machine machine(std::move(options));
  zymlan::screen::StdoutConsole console(machine);
  return zymlan::zymlan_main(machine, console, args);
}
