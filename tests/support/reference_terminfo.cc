#include "tests/support/reference_terminfo.h"

#include <filesystem>

// Last: their capability macros would rewrite our names.
#include <curses.h>
#include <term.h>

namespace test {

std::optional<ReferenceTerminfo> reference_terminfo(const std::string& term, const std::vector<std::string>& strings,
                                                    const std::vector<std::string>& numbers,
                                                    const std::vector<std::string>& flags) {
  int status = 0;
  // No terminal: the description as the database holds it, with no size
  // read from a terminal.
  use_env(FALSE);
  if (setupterm(term.c_str(), -1, &status) != 0) return std::nullopt;
  ReferenceTerminfo out;
  for (const std::string& name : strings) {
    const char* value = tigetstr(name.c_str());
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) out.strings.emplace_back(name, value);
  }
  for (const std::string& name : numbers) {
    if (const int value = tigetnum(name.c_str()); value >= 0) out.numbers.emplace_back(name, value);
  }
  for (const std::string& name : flags) {
    if (tigetflag(name.c_str()) == 1) out.flags.emplace_back(name, true);
  }
  del_curterm(cur_term);
  return out;
}

std::string reference_fill(const std::string& format, int first, int second) {
  const char* filled = tiparm(format.c_str(), first, second);
  return filled ? filled : "";
}

std::vector<std::string> database_terminal_types() {
  std::vector<std::string> out;
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code error;
    for (const auto& letter : std::filesystem::directory_iterator(dir, error)) {
      if (!letter.is_directory()) continue;
      for (const auto& entry : std::filesystem::directory_iterator(letter.path(), error))
        out.push_back(entry.path().filename().string());
    }
  }
  return out;
}

}  // namespace test
