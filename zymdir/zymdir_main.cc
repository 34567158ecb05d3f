#include <cstdio>
#include <string>
#include <vector>

#include "dos/machine.h"
#include "zymdir/arguments.h"
#include "zymdir/zymdir.h"

int main(int argc, char** argv) {
  std::vector<std::string> given(argv + 1, argv + argc);
  const zymdir::LongOption option = zymdir::find_long_option(given);
  switch (option.kind) {
    case zymdir::LongOption::Kind::help:
      std::fputs(zymdir::kHelpText, stdout);
      return std::fflush(stdout) == 0 ? 0 : zymdir::kExitSomeFailed;
    case zymdir::LongOption::Kind::version:
      std::fputs(zymdir::kVersionText, stdout);
      return std::fflush(stdout) == 0 ? 0 : zymdir::kExitSomeFailed;
    case zymdir::LongOption::Kind::unknown:
      std::fprintf(stderr, "zymdir: unrecognized option '%s'\nTry 'zymdir --help' for more information.\n",
                   option.text.c_str());
      return zymdir::kExitBadOption;
    case zymdir::LongOption::Kind::none:
      break;
  }
  dos::Machine machine(dos::Machine::host_options());
  // On standard error, so that the option text on standard output stays
  // exactly as the board's menus take it.
  for (const std::string& bad : machine.drives().bad_settings()) std::fprintf(stderr, "zymdir: %s\n", bad.c_str());
  const std::vector<std::string> args = zymdir::without_option_end(given);
  const int status = zymdir::run(machine, args, stdout);
  // Lost output is a failed run even when the directories were made.
  if (std::fflush(stdout) != 0) return zymdir::kExitSomeFailed;
  return status;
}
