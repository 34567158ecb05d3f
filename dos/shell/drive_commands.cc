// VOL and TRUENAME.
#include "dos/command_tail.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {

void vol_command(Interpreter& shell, std::string_view rest, const Io& io) {
  Drives& drives = shell.machine().drives();
  std::vector<std::string> args = split_arguments(rest);
  char drive = drives.current_drive();
  if (!args.empty()) {
    if (args.size() > 1) return print(*io.host, io.output, "%s - %s\n", message::too_many_parameters, args[1].c_str());
    if (args[0].size() != 2 || args[0][1] != ':') return print(*io.host, io.output, "%s\n", message::invalid_drive);
    drive = dos_upper(args[0][0]);
  }
  if (!drives.is_mapped(drive)) return print(*io.host, io.output, "%s\n", message::invalid_drive);
  Result<std::string> cwd = drives.current_directory(drive);
  if (!cwd.ok()) return print_error(*io.host, io.output, cwd.error(), std::string{drive, ':'}, drive);
  // Host directories carry no volume label.
  print(*io.host, io.output, "\n Volume in drive %c has no label\n", drive);
}

// The full DOS name of a path: drive, directories from the root, "." and
// ".." folded, in upper case. The name itself need not exist.
void truename_command(Interpreter& shell, std::string_view rest, const Io& io) {
  Drives& drives = shell.machine().drives();
  std::vector<std::string> args = split_arguments(rest);
  const std::string path = args.empty() ? std::string(".") : args[0];
  Result<DosPath> full = drives.absolute(path);
  if (!full.ok()) return print_error(*io.host, io.output, full.error(), path, drives.current_drive());
  Result<HostPath> host = drives.resolve(*full);
  if (!host.ok()) return print_error(*io.host, io.output, host.error(), path, drives.current_drive());
  print(*io.host, io.output, "%s\n", dos_upper(full->text()).c_str());
}

}  // namespace dos::shell
