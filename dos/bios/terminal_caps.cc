#include "dos/bios/terminal_caps.h"

#include "dos/host/host.h"
#include "dos/host/terminfo.h"

namespace dos::bios {
namespace {

// The terminal's colour numbers (ANSI order) of the PC's colours 0 to 7:
// black, blue, green, cyan, red, magenta, brown, light grey.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightBit = 0x08;

// Padding ("$<5>") is for terminals of the past; a modern one would show it.
std::string without_padding(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  std::string_view s(text);
  while (!s.empty()) {
    const size_t at = s.find("$<");
    const size_t end = at == std::string_view::npos ? at : s.find('>', at);
    if (end == std::string_view::npos) {
      out += s;
      break;
    }
    out += s.substr(0, at);
    s.remove_prefix(end + 1);
  }
  return out;
}

std::string with_parameter(const std::string& format, int value) {
  if (format.empty()) return {};
  return without_padding(host::fill_parameters(format, value).c_str());
}

}  // namespace

std::optional<TerminalCaps> TerminalCaps::load(const std::string& term) {
  std::optional<host::Terminfo> entry = host::load_terminfo(term);
  if (!entry) return std::nullopt;
  auto capability = [&entry](const char* name) { return without_padding(entry->string_of(name).c_str()); };
  TerminalCaps caps;
  caps.cup = capability("cup");
  caps.clear = capability("clear");
  caps.sgr0 = capability("sgr0");
  caps.bold = capability("bold");
  caps.blink = capability("blink");
  caps.reverse = capability("rev");
  caps.underline = capability("smul");
  caps.civis = capability("civis");
  caps.cnorm = capability("cnorm");
  caps.bel = capability("bel");
  caps.last_cell_scrolls = entry->flag_of("am") && !entry->flag_of("xenl");
  const int colours = entry->number_of("colors");
  std::string setaf = capability("setaf");
  std::string setab = capability("setab");
  const bool ansi = !setaf.empty() && !setab.empty();
  // The older setf and setb count colours in the PC's order.
  if (!ansi) {
    setaf = capability("setf");
    setab = capability("setb");
  }
  if (colours >= 8 && !setaf.empty() && !setab.empty()) {
    caps.bold_for_bright = colours < 16;
    for (int pc = 0; pc < 16; ++pc) {
      int number = ansi ? kAnsiOfPc[pc & 7] : pc & 7;
      if (!caps.bold_for_bright && (pc & kBrightBit)) number += 8;
      caps.foreground[pc] = with_parameter(setaf, number);
    }
    for (int pc = 0; pc < 8; ++pc) caps.background[pc] = with_parameter(setab, ansi ? kAnsiOfPc[pc] : pc);
  }
  if (caps.cup.empty()) return std::nullopt;
  return caps;
}

std::string TerminalCaps::move(int column, int row) const {
  return without_padding(host::fill_parameters(cup, row, column).c_str());
}

}  // namespace dos::bios
