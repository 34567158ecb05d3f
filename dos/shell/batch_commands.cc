// IF, GOTO, CALL and SHIFT.
#include <charconv>

#include "dos/shell/command_line.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/names.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

// The next blank-separated word; `text` moves past it and the blanks after.
std::string_view take_word(std::string_view& text) {
  text = skip_blanks(text);
  size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  std::string_view word = text.substr(0, end);
  text = skip_blanks(text.substr(end));
  return word;
}

// IF EXIST: a file (not a directory) or a wildcard match. A device is
// there in every directory that exists, so "DIR\NUL" asks for DIR, the DOS
// way to ask for a directory.
bool exists(Machine& machine, std::string_view name) {
  if (has_wildcards(name)) return machine.files().find_first(name, 0).ok();
  Result<uint8_t> a = machine.files().attributes(name);
  return a.ok() && !(*a & attr::directory);
}

}  // namespace

void if_command(Interpreter& shell, std::string_view rest, const Io& io) {
  std::string_view s = skip_blanks(rest);
  bool negate = false;
  std::string_view look = s;
  if (dos_iequal(take_word(look), "NOT")) {
    negate = true;
    s = look;
  }
  bool condition = false;
  look = s;
  std::string_view keyword = take_word(look);
  if (dos_iequal(keyword, "EXIST")) {
    s = look;
    std::string_view name = take_word(s);
    if (name.empty()) return print(*io.host, io.output, "%s\n", message::syntax_error);
    condition = exists(shell.machine(), name);
  } else if (dos_iequal(keyword, "ERRORLEVEL")) {
    s = look;
    std::string_view number = take_word(s);
    int level = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), level);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size())
      return print(*io.host, io.output, "%s\n", message::syntax_error);
    condition = shell.errorlevel() >= level;
  } else {
    // string1==string2, blanks allowed around the ==.
    size_t end = 0;
    while (end < s.size() && !is_blank(s[end]) && s.substr(end, 2) != "==") ++end;
    std::string_view left = s.substr(0, end);
    s = skip_blanks(s.substr(end));
    if (left.empty() || s.substr(0, 2) != "==") return print(*io.host, io.output, "%s\n", message::syntax_error);
    s = s.substr(2);
    std::string_view right = take_word(s);
    condition = left == right;
  }
  std::string_view command = skip_blanks(s);
  if (command.empty()) return print(*io.host, io.output, "%s\n", message::syntax_error);
  if (condition != negate) shell.execute(command, io);
}

void goto_command(Interpreter& shell, std::string_view rest, const Io& io) { shell.go_to(rest, io); }

void call_command(Interpreter& shell, std::string_view rest, const Io& io) {
  shell.execute(skip_blanks(rest), io, true);
}

void shift_command(Interpreter& shell, std::string_view, const Io&) {
  if (BatchFrame* frame = shell.batch()) ++frame->shift;
}

}  // namespace dos::shell
