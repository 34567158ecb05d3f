#include "launcher/find_interpreter.h"

#include <optional>
#include <string>
#include <string_view>

#include "dos/process.h"
#include "launcher/find_program.h"

namespace zymlan::launcher {
namespace {

constexpr std::string_view kSeparators = ";,=+/\"[]|<> \t";
constexpr std::string_view kDefaultInterpreter = "COMMAND.COM";
constexpr size_t kOptionsLimit = text_limit(kInterpreterOptionsSize) - 1;  // and a blank

bool is_white(char c) { return c == ' ' || c == '\t'; }

// Splits a COMSPEC value into the interpreter's path and its options. The
// path ends only at white space; the options start at the first separator.
void split_comspec(std::string_view value, std::string& path, std::string& options) {
  path.assign(value);
  options.clear();
  size_t start = value.find_first_not_of(" \t");
  if (start == std::string_view::npos) return;
  size_t sep = value.find_first_of(kSeparators, start);
  if (sep == std::string_view::npos) return;
  std::string_view rest = value.substr(sep);
  if (is_white(value[sep])) {
    path.resize(sep);
    while (!rest.empty() && is_white(rest.front())) rest.remove_prefix(1);
  }
  options.assign(rest.substr(0, kOptionsLimit));
  options += ' ';
}

// A resolved path that would not fit interpreter_path is no resolution.
int16_t resolve(dos::Machine& machine, LauncherState& state) {
  int16_t result = find_program(machine, state, state.interpreter_path);
  if (result > 0 && state.interpreter_path.size() > text_limit(kInterpreterPathSize))
    result = program_kind::not_found;
  if (result <= 0) state.interpreter_path.clear();
  return result;
}

}  // namespace

void find_interpreter(dos::Machine& machine, LauncherState& state) {
  if (!state.interpreter_path.empty()) return;
  std::optional<std::string> comspec = dos::getenv(machine, "COMSPEC");
  if (comspec) {
    if (comspec->size() > text_limit(kInterpreterPathSize)) return;
    split_comspec(*comspec, state.interpreter_path, state.interpreter_options);
    int16_t result = resolve(machine, state);
    if (result < 0) {
      state.interpreter_options.clear();
      return;
    }
    if (result > 0) return;
  }
  state.interpreter_options.clear();
  state.interpreter_path.assign(kDefaultInterpreter);
  resolve(machine, state);
}

}  // namespace zymlan::launcher
