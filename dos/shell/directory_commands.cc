// CD, MD and RD.
#include "dos/command_tail.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

bool is_drive_only(std::string_view text) { return text.size() == 2 && text[1] == ':'; }

}  // namespace

void cd_command(Interpreter& shell, std::string_view rest, const Io& io) {
  Drives& drives = shell.machine().drives();
  std::vector<std::string> args = split_arguments(rest);
  if (args.empty() || is_drive_only(args[0])) {
    const char drive = args.empty() ? drives.current_drive() : dos_upper(args[0][0]);
    Result<std::string> cwd = drives.current_directory(drive);
    if (!cwd.ok()) return print_error(*io.host, io.output, cwd.error(), std::string{drive, ':'}, drive);
    print(*io.host, io.output, "%c:\\%s\n", drive, cwd->c_str());
    return;
  }
  Error e = drives.change_directory(args[0]);
  if (e == Error::none) return;
  if (e == Error::invalid_drive || e == Error::not_ready)
    return print_error(*io.host, io.output, e, args[0], drives.current_drive());
  print(*io.host, io.output, "%s\n", message::invalid_directory);
}

void md_command(Interpreter& shell, std::string_view rest, const Io& io) {
  std::vector<std::string> args = split_arguments(rest);
  if (args.empty()) return print(*io.host, io.output, "%s\n", message::parameter_missing);
  Error e = shell.machine().files().make_directory(args[0]);
  if (e == Error::none) return;
  if (e == Error::invalid_drive || e == Error::not_ready)
    return print_error(*io.host, io.output, e, args[0], shell.machine().drives().current_drive());
  print(*io.host, io.output, "%s\n", message::cannot_make_directory);
}

void rd_command(Interpreter& shell, std::string_view rest, const Io& io) {
  std::vector<std::string> args = split_arguments(rest);
  if (args.empty()) return print(*io.host, io.output, "%s\n", message::parameter_missing);
  Drives& drives = shell.machine().drives();
  Result<DosPath> target = drives.absolute(args[0]);
  if (target.ok()) {
    Result<DosPath> here = drives.absolute(std::string{target->drive, ':'});
    if (here.ok() && dos_iequal(here->text(), target->text())) {
      print(*io.host, io.output, "Attempt to remove current directory - %s\n", args[0].c_str());
      return;
    }
  }
  Error e = shell.machine().files().remove_directory(args[0]);
  if (e == Error::none) return;
  if (e == Error::invalid_drive || e == Error::not_ready)
    return print_error(*io.host, io.output, e, args[0], drives.current_drive());
  print(*io.host, io.output, "%s\n", message::cannot_remove_directory);
}

}  // namespace dos::shell
