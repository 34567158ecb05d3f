// ZYMLAN as the program runs it, without the second of waiting between
// marking a line busy and reading its request: the crash test sends many
// requests, and that wait would make it last minutes.
#include <csignal>
#include <string>
#include <vector>

#include "dos/machine.h"
#include "screen/console.h"
#include "service/service.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  zymlan::screen::StdoutConsole console;
  dos::Machine machine(dos::Machine::host_options());
  return zymlan::zymlan_main(machine, console, args,
                          [](zymlan::Service& service) { service.busy_wait = std::chrono::milliseconds(0); });
}
