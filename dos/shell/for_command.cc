// FOR %V IN (set) DO command: the command once for each item of the set,
// with %V standing for it; an item with wildcards stands for the names it
// matches. In a batch file the variable is written %%V, which the line's
// expansion has already made %V.
#include "dos/shell/command_line.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/names.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

// The next blank-separated word; `text` moves past it and the blanks after.
std::string_view next_word(std::string_view& text) {
  size_t end = 0;
  while (end < text.size() && !is_blank(text[end]) && text[end] != '(') ++end;
  std::string_view word = text.substr(0, end);
  text = skip_blanks(text.substr(end));
  return word;
}

struct ForLoop {
  std::string variable;  // "%V" as written
  std::vector<std::string> items;
  std::string_view command;
};

std::optional<ForLoop> parse(std::string_view rest) {
  std::string_view s = skip_blanks(rest);
  ForLoop loop;
  std::string_view variable = next_word(s);
  // %V; at the prompt %%V is taken as written too.
  const bool single = variable.size() == 2 && variable[0] == '%' && variable[1] != '%';
  const bool doubled = variable.size() == 3 && variable.substr(0, 2) == "%%" && variable[2] != '%';
  if (!single && !doubled) return std::nullopt;
  loop.variable = std::string(variable);
  if (!dos_iequal(next_word(s), "IN") || s.empty() || s.front() != '(') return std::nullopt;
  const size_t close = s.find(')');
  if (close == std::string_view::npos) return std::nullopt;
  loop.items = split_batch_parameters(s.substr(1, close - 1));
  s = skip_blanks(s.substr(close + 1));
  if (!dos_iequal(next_word(s), "DO") || s.empty()) return std::nullopt;
  loop.command = s;
  return loop;
}

std::string substitute(std::string_view command, std::string_view variable, std::string_view value) {
  std::string out;
  size_t at = 0;
  for (size_t hit; (hit = command.find(variable, at)) != std::string_view::npos; at = hit + variable.size()) {
    out.append(command.substr(at, hit - at));
    out.append(value);
  }
  out.append(command.substr(at));
  return out;
}

}  // namespace

bool for_parses(std::string_view rest) { return parse(rest).has_value(); }

void for_command(Interpreter& shell, std::string_view rest, const Io& io) {
  std::optional<ForLoop> loop = parse(rest);
  if (!loop) return print(*io.host, io.output, "%s\n", message::syntax_error);
  if (dos_iequal(split_command(loop->command).word, "FOR"))
    return print(*io.host, io.output, "FOR cannot be nested\n");
  for (const std::string& item : loop->items) {
    std::vector<std::string> values;
    if (has_wildcards(item)) {
      Result<DirSearch> search = shell.machine().files().find_first(item, 0);
      if (!search.ok()) continue;
      const std::string_view directory = split_path(item).directory;
      do {
        values.push_back(std::string(directory) + search->current().name);
      } while (search->next());
    } else {
      values.push_back(item);
    }
    for (const std::string& value : values) {
      if (shell.stopped()) return;
      shell.execute_redirected(substitute(loop->command, loop->variable, value), io);
    }
  }
}

}  // namespace dos::shell
