#include "dos/host/terminfo.h"

// Last: its capability macros (`tab`, `lines`, ...) would rewrite our names.
#include <term.h>

namespace dos::host {

std::string Terminfo::string_of(std::string_view name) const {
  auto it = strings.find(std::string(name));
  return it == strings.end() ? std::string() : it->second;
}

int Terminfo::number_of(std::string_view name) const {
  auto it = numbers.find(std::string(name));
  return it == numbers.end() ? -1 : it->second;
}

bool Terminfo::flag_of(std::string_view name) const {
  auto it = flags.find(std::string(name));
  return it != flags.end() && it->second;
}

std::optional<Terminfo> load_terminfo(const std::string& term, int fd) {
  // setupterm replaces the library's current terminal; the one in force
  // before is put back afterwards.
  TERMINAL* previous = cur_term;
  int status = 0;
  // 0 is the library's OK, which only its curses header names.
  if (setupterm(term.empty() ? nullptr : term.c_str(), fd, &status) != 0) return std::nullopt;
  Terminfo out;
  for (int i = 0; strnames[i] != nullptr; ++i) {
    const char* value = tigetstr(strnames[i]);
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) out.strings[strnames[i]] = value;
  }
  for (int i = 0; numnames[i] != nullptr; ++i) {
    const int value = tigetnum(numnames[i]);
    if (value >= 0) out.numbers[numnames[i]] = value;
  }
  for (int i = 0; boolnames[i] != nullptr; ++i) {
    if (tigetflag(boolnames[i]) == 1) out.flags[boolnames[i]] = true;
  }
  TERMINAL* ours = set_curterm(previous);
  del_curterm(ours);
  return out;
}

std::string fill_parameters(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  const char* filled = tiparm(format.c_str(), first, second);
  return filled ? std::string(filled) : std::string();
}

}  // namespace dos::host
