// 29h: a file name from DS:SI into the file control block at ES:DI.
//
// AL's bits: 0 skip leading separators, 1 keep the FCB's drive when none is
// given, 2 keep its name, 3 keep its extension. Answers AL = 0 (no
// wildcard), 1 (wildcards) or FFh (invalid drive), DS:SI after the name.
#include <cstring>

#include "dos/dos_function_groups.h"
#include "dos/machine.h"

namespace dos {
namespace {

constexpr uint8_t kSkipSeparators = 0x01;
constexpr uint8_t kKeepDrive = 0x02;
constexpr uint8_t kKeepName = 0x04;
constexpr uint8_t kKeepExtension = 0x08;

bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }
bool is_separator(uint8_t c) { return c != 0 && std::strchr(":.;,=+", c) != nullptr; }
bool ends_name(uint8_t c) { return c < 0x21 || std::strchr(":.;,=+/\\\"[]<>|", c) != nullptr; }

}  // namespace

void parse_file_name(Machine& machine, Registers& regs) {
  Memory& memory = machine.arena().memory;
  const uint8_t flags = regs.al();
  uint16_t si = regs.si;
  auto peek = [&](uint16_t ahead = 0) { return memory.read8(regs.ds, static_cast<uint16_t>(si + ahead)); };
  const FarPtr fcb{regs.es, regs.di};
  auto put = [&](uint16_t at, uint8_t c) { memory.write8(fcb.segment, static_cast<uint16_t>(fcb.offset + at), c); };

  while (is_blank(peek())) ++si;
  if (flags & kSkipSeparators) {
    if (is_separator(peek())) ++si;
    while (is_blank(peek())) ++si;
  }
  uint8_t result = 0;
  if (peek() != 0 && peek(1) == ':') {
    const char letter = dos_upper(static_cast<char>(peek()));
    const bool valid = letter >= 'A' && letter <= 'Z' && machine.drives().host_root(letter).has_value();
    if (!valid) result = 0xFF;
    put(0, static_cast<uint8_t>(letter - 'A' + 1));
    si = static_cast<uint16_t>(si + 2);
  } else if (!(flags & kKeepDrive)) {
    put(0, 0);
  }

  // A field: its characters upper-cased, '*' filling the rest with '?',
  // blank-padded; kept as it was when nothing is given and `keep` says so.
  auto field = [&](uint16_t at, uint16_t width, bool keep) {
    uint16_t n = 0;
    bool given = false;
    while (!ends_name(peek())) {
      const uint8_t c = peek();
      given = true;
      ++si;
      if (c == '*') {
        while (n < width) put(static_cast<uint16_t>(at + n++), '?');
        result = result == 0xFF ? result : 1;
        continue;
      }
      if (n >= width) continue;
      if (c == '?') result = result == 0xFF ? result : 1;
      put(static_cast<uint16_t>(at + n++), static_cast<uint8_t>(dos_upper(static_cast<char>(c))));
    }
    if (!given && keep) return;
    while (n < width) put(static_cast<uint16_t>(at + n++), ' ');
  };
  field(1, 8, flags & kKeepName);
  if (peek() == '.') {
    ++si;
    field(9, 3, false);
  } else {
    field(9, 3, flags & kKeepExtension);
  }
  regs.si = si;
  regs.set_al(result);
}

}  // namespace dos
