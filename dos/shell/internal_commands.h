// The interpreter's internal commands, looked up in one table.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace dos::shell {

class Interpreter;
struct Io;

// `rest` is the command's text after its name, separator included.
using CommandFunction = void (*)(Interpreter& shell, std::string_view rest, const Io& io);

struct InternalCommand {
  std::string_view name;
  CommandFunction run;
};

struct InternalMatch {
  const InternalCommand* command;
  size_t length;  // of the program word that the name takes
};

// The whole table.
std::span<const InternalCommand> internal_commands();

// The internal command a program word names: the name itself, or the name
// run together with what follows, as "CD..", "CD\", "DIR/W" and "ECHO.".
std::optional<InternalMatch> find_internal(std::string_view word);

// Whether FOR's text after its name is a whole FOR with a command.
bool for_parses(std::string_view rest);

// Each in its own file by concern.
void echo_command(Interpreter& shell, std::string_view rest, const Io& io);
void set_command(Interpreter& shell, std::string_view rest, const Io& io);
void path_command(Interpreter& shell, std::string_view rest, const Io& io);
void ver_command(Interpreter& shell, std::string_view rest, const Io& io);
void rem_command(Interpreter& shell, std::string_view rest, const Io& io);
void exit_command(Interpreter& shell, std::string_view rest, const Io& io);
void pause_command(Interpreter& shell, std::string_view rest, const Io& io);
void cd_command(Interpreter& shell, std::string_view rest, const Io& io);
void md_command(Interpreter& shell, std::string_view rest, const Io& io);
void rd_command(Interpreter& shell, std::string_view rest, const Io& io);
void dir_command(Interpreter& shell, std::string_view rest, const Io& io);
void type_command(Interpreter& shell, std::string_view rest, const Io& io);
void copy_command(Interpreter& shell, std::string_view rest, const Io& io);
void del_command(Interpreter& shell, std::string_view rest, const Io& io);
void ren_command(Interpreter& shell, std::string_view rest, const Io& io);
void if_command(Interpreter& shell, std::string_view rest, const Io& io);
void goto_command(Interpreter& shell, std::string_view rest, const Io& io);
void call_command(Interpreter& shell, std::string_view rest, const Io& io);
void shift_command(Interpreter& shell, std::string_view rest, const Io& io);
void for_command(Interpreter& shell, std::string_view rest, const Io& io);
void cls_command(Interpreter& shell, std::string_view rest, const Io& io);
void date_command(Interpreter& shell, std::string_view rest, const Io& io);
void time_command(Interpreter& shell, std::string_view rest, const Io& io);
void vol_command(Interpreter& shell, std::string_view rest, const Io& io);
void truename_command(Interpreter& shell, std::string_view rest, const Io& io);
void break_command(Interpreter& shell, std::string_view rest, const Io& io);
void verify_command(Interpreter& shell, std::string_view rest, const Io& io);
void prompt_command(Interpreter& shell, std::string_view rest, const Io& io);

}  // namespace dos::shell
