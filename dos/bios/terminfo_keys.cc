#include "dos/bios/terminfo_keys.h"

#include <array>
#include <cstdint>

#include "dos/host/host.h"
#include "dos/host/terminfo.h"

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
  if (std::optional<host::Terminfo> entry = host::load_terminfo(term)) {
    for (const Capability& cap : kCapabilities) {
      std::string value = entry->string_of(cap.name);
      if (!value.empty()) table.push_back({std::move(value), cap.code});
    }
  }
  for (KeySequence& seq : fallback_sequences()) table.push_back(std::move(seq));
  return table;
}

}  // namespace dos::bios
