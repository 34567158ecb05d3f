// ZYMLAN as the program runs it, without the second of waiting between
// marking a line busy and reading its request: the crash test sends many
// requests, and that wait would make it last minutes.
#include <string>
#include <vector>

#include "dos/machine.h"
#include "screen/console.h"
#include "service/service.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  dos::MachineOptions options = dos::Machine::host_options();
  options.ignore_broken_pipes = true;
  options.watch_directories = true;
  dos::Machine machine(std::move(options));
  zymlan::screen::StdoutConsole console(machine);
  return zymlan::zymlan_main(machine, console, args,
                          [](zymlan::Service& service) { service.busy_wait = std::chrono::milliseconds(0); });
}
