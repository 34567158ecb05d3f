#include <cstdio>
#include <string>
#include <vector>

#include "dos/machine.h"
#include "zymdir/zymdir.h"

int main(int argc, char** argv) {
  dos::Machine machine(dos::Machine::host_options());
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const int status = zymdir::run(machine, args, stdout);
  // Lost output is a failed run even when the directories were made.
  if (std::fflush(stdout) != 0) return zymdir::kExitSomeFailed;
  return status;
}
