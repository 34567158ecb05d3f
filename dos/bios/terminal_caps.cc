#include "dos/bios/terminal_caps.h"

#include <unistd.h>

// Last: its capability macros (`tab`, `lines`, ...) would rewrite our names.
#include <term.h>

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

std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == reinterpret_cast<const char*>(-1)) return {};
  return without_padding(value);
}

std::string with_parameter(const std::string& format, int value) {
  if (format.empty()) return {};
  return without_padding(tiparm(format.c_str(), value));
}

}  // namespace

std::optional<TerminalCaps> TerminalCaps::load(const std::string& term) {
  TERMINAL* previous = cur_term;
  int status = 0;
  // 0 is the library's OK, which only its curses header names.
  if (setupterm(term.empty() ? nullptr : term.c_str(), STDOUT_FILENO, &status) != 0) return std::nullopt;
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
  caps.last_cell_scrolls = tigetflag("am") == 1 && tigetflag("xenl") != 1;
  const int colours = tigetnum("colors");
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
  TERMINAL* ours = set_curterm(previous);
  del_curterm(ours);
  if (caps.cup.empty()) return std::nullopt;
  return caps;
}

std::string TerminalCaps::move(int column, int row) const {
  return without_padding(tiparm(cup.c_str(), row, column));
}

}  // namespace dos::bios
