// BREAK, VERIFY and PROMPT.
#include "dos/shell/command_line.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

// "NAME is on", or ON and OFF set it.
void on_off(const char* name, bool& setting, std::string_view rest, const Io& io) {
  std::string_view value = trim(rest);
  if (value.empty()) return print(*io.host, io.output, "%s is %s\n", name, setting ? "on" : "off");
  if (dos_iequal(value, "ON")) {
    setting = true;
  } else if (dos_iequal(value, "OFF")) {
    setting = false;
  } else {
    print(*io.host, io.output, "Must specify ON or OFF\n");
  }
}

}  // namespace

// Ctrl-Break reaches a host program as SIGINT whatever the setting; it is
// kept for the batch files that ask for it.
void break_command(Interpreter& shell, std::string_view rest, const Io& io) {
  on_off("BREAK", shell.settings().break_checking, rest, io);
}

// The host's disk checks its own writes; the setting is kept and shown.
void verify_command(Interpreter& shell, std::string_view rest, const Io& io) {
  on_off("VERIFY", shell.settings().verify, rest, io);
}

void prompt_command(Interpreter& shell, std::string_view rest, const Io&) {
  std::string_view text = rest.empty() ? rest : rest.substr(1);  // the separator
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  shell.set_variable("PROMPT", trim(text).empty() ? std::string_view() : text);
}

}  // namespace dos::shell
