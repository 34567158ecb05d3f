#include <cstdio>
#include <string>
#include <vector>

#include "dos/machine.h"
#include "zymdir/zymdir.h"

int main(int argc, char** argv) {
  dos::Machine machine(dos::Machine::host_options());
  // On standard error, so that the option text on standard output stays
  // exactly as the board's menus take it.
  for (const std::string& bad : machine.drives().bad_settings()) std::fprintf(stderr, "zymdir: %s\n", bad.c_str());
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const int status = zymdir::run(machine, args, stdout);
  // Lost output is a failed run even when the directories were made.
  if (std::fflush(stdout) != 0) return zymdir::kExitSomeFailed;
  return status;
}
