#include <csignal>
#include <string>
#include <vector>

#include "dos/machine.h"
#include "screen/console.h"
#include "service/service.h"

int main(int argc, char** argv) {
  // A closed standard output must not end an unattended service.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  zymlan::screen::StdoutConsole console;
  dos::Machine machine(dos::Machine::host_options());
  return zymlan::zymlan_main(machine, console, args);
}
