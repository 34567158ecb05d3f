#include "zymdir/zymdir.h"

#include <optional>
#include <string>
#include <vector>

#include "dos/drives.h"

#include "zymdir/arguments.h"
#include "zymdir/printer.h"
#include "zymdir/staging.h"
#include "zymdir/texts.h"

namespace zymdir {

int run(dos::Machine& machine, std::span<const std::string> args, std::FILE* out) {
  Printer printer(out);
  // A host path (/srv/bbs/stage) is taken in its DOS form (F:\STAGE with
  // DOS_DRIVE_F=/srv/bbs): that is the name the board's menus need.
  std::vector<std::string> given(args.begin(), args.end());
  if (!given.empty()) {
    if (std::optional<dos::DosPath> dos_path = machine.drives().to_dos(given[0])) given[0] = dos_path->text();
  }
  const Arguments arguments = parse_arguments(given);
  switch (arguments.check) {
    case ArgumentCheck::usage:
      print_usage(printer);
      return 0;
    case ArgumentCheck::too_long:
      print_usage(printer);
      print_length_limit(printer);
      return 0;
    case ArgumentCheck::ok:
      break;
  }
  const bool all = make_staging_directories(machine.files(), arguments.base, arguments.highest_line, printer);
  print_option_text(printer, arguments.base.c_str());
  return all ? 0 : kExitSomeFailed;
}

}  // namespace zymdir
