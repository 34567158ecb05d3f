#include "dos/bios/terminfo_keys.h"

#include <unistd.h>

#include <array>
#include <cstdint>

// Last: its capability macros (`tab`, `lines`, ...) would rewrite our names.
#include <term.h>

namespace dos::bios {

namespace {

struct Capability {
  const char* name;
  std::uint16_t code;
};

constexpr std::array<Capability, 21> kCapabilities = {{
    {"kf1", key::f1},       {"kf2", key::f2},         {"kf3", key::f3},
    {"kf4", key::f4},       {"kf5", key::f5},         {"kf6", key::f6},
    {"kf7", key::f7},       {"kf8", key::f8},         {"kf9", key::f9},
    {"kf10", key::f10},     {"kcuu1", key::up},       {"kcud1", key::down},
    {"kcub1", key::left},   {"kcuf1", key::right},    {"khome", key::home},
    {"kend", key::end},     {"kich1", key::insert},   {"kdch1", key::del},
    {"kpp", key::page_up},  {"knp", key::page_down},  {"kbs", key::backspace},
}};

}  // namespace

std::vector<KeySequence> terminal_sequences(const std::string& term) {
  std::vector<KeySequence> table;
  // setupterm replaces the library's current terminal; the one in force
  // before (the screen's, perhaps) is put back afterwards.
  TERMINAL* previous = cur_term;
  int status = 0;
  // 0 is the library's OK, which only its curses header names.
  if (setupterm(term.empty() ? nullptr : term.c_str(), STDOUT_FILENO, &status) == 0) {
    for (const Capability& cap : kCapabilities) {
      const char* value = tigetstr(cap.name);
      if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0')
        continue;
      table.push_back({value, cap.code});
    }
    TERMINAL* ours = set_curterm(previous);
    del_curterm(ours);
  }
  for (KeySequence& seq : fallback_sequences()) table.push_back(std::move(seq));
  return table;
}

}  // namespace dos::bios
