// ECHO, SET, PATH, VER, REM, EXIT and PAUSE.

#include "dos/shell/command_line.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {

void echo_command(Interpreter& shell, std::string_view rest, const Io& io) {
  if (trim(rest).empty() && (rest.empty() || is_blank(rest.front()))) {
    print(*io.host, io.output, "ECHO is %s\n", shell.echo() ? "on" : "off");
    return;
  }
  // Only the one separator after ECHO is dropped: "ECHO    x" keeps three
  // blanks, and "ECHO." prints an empty line.
  const char separator = rest.front();
  std::string_view text = rest.substr(1);
  if (is_blank(separator)) {
    if (dos_iequal(trim(text), "ON")) return shell.set_echo(true);
    if (dos_iequal(trim(text), "OFF")) return shell.set_echo(false);
  }
  write_text(*io.host, io.output, std::string(text) + "\n");
}

void set_command(Interpreter& shell, std::string_view rest, const Io& io) {
  std::string_view s = skip_blanks(rest);
  if (s.empty()) {
    for (const std::string& entry : shell.environment()) write_text(*io.host, io.output, entry + "\n");
    return;
  }
  const size_t eq = s.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    print(*io.host, io.output, "%s\n", message::syntax_error);
    return;
  }
  shell.set_variable(s.substr(0, eq), s.substr(eq + 1));
}

void path_command(Interpreter& shell, std::string_view rest, const Io& io) {
  std::string_view s = trim(rest);
  if (!s.empty() && (s.front() == '=' || s.front() == ';') && s.size() > 1) s = skip_blanks(s.substr(1));
  if (s.empty()) {
    std::optional<std::string> path = shell.variable("PATH");
    if (path && !path->empty()) {
      write_text(*io.host, io.output, "PATH=" + *path + "\n");
    } else {
      write_text(*io.host, io.output, "No Path\n");
    }
    return;
  }
  shell.set_variable("PATH", s == ";" ? std::string() : dos_upper(s));
}

void ver_command(Interpreter&, std::string_view, const Io& io) {
  print(*io.host, io.output, "\n%s\n\n", message::version);
}

void rem_command(Interpreter&, std::string_view, const Io&) {}

void exit_command(Interpreter& shell, std::string_view, const Io&) { shell.request_exit(); }

void pause_command(Interpreter&, std::string_view, const Io& io) {
  write_text(*io.host, io.output, "Press any key to continue . . .");
  if (io.input >= 0) read_one_byte(*io.host, io.input);
  write_text(*io.host, io.output, "\n");
}

}  // namespace dos::shell
