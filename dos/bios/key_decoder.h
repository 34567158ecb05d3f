// Turns the bytes a terminal sends into BIOS key codes: scan code in the high
// byte, character in the low byte (F1 is 3B00h, Enter 1C0Dh). The decoder is
// fed bytes and knows nothing of the terminal, so it is tested with plain
// strings; the table of special-key sequences is given to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos::bios {

// BIOS key codes of the keys that have no character.
namespace key {
inline constexpr std::uint16_t f1 = 0x3B00;
inline constexpr std::uint16_t f2 = 0x3C00;
inline constexpr std::uint16_t f3 = 0x3D00;
inline constexpr std::uint16_t f4 = 0x3E00;
inline constexpr std::uint16_t f5 = 0x3F00;
inline constexpr std::uint16_t f6 = 0x4000;
inline constexpr std::uint16_t f7 = 0x4100;
inline constexpr std::uint16_t f8 = 0x4200;
inline constexpr std::uint16_t f9 = 0x4300;
inline constexpr std::uint16_t f10 = 0x4400;
inline constexpr std::uint16_t home = 0x4700;
inline constexpr std::uint16_t up = 0x4800;
inline constexpr std::uint16_t page_up = 0x4900;
inline constexpr std::uint16_t left = 0x4B00;
inline constexpr std::uint16_t right = 0x4D00;
inline constexpr std::uint16_t end = 0x4F00;
inline constexpr std::uint16_t down = 0x5000;
inline constexpr std::uint16_t page_down = 0x5100;
inline constexpr std::uint16_t insert = 0x5200;
inline constexpr std::uint16_t del = 0x5300;
inline constexpr std::uint16_t escape = 0x011B;
inline constexpr std::uint16_t backspace = 0x0E08;
inline constexpr std::uint16_t tab = 0x0F09;
inline constexpr std::uint16_t enter = 0x1C0D;
inline constexpr std::uint16_t ctrl_c = 0x2E03;
}  // namespace key

// One special key: the bytes the terminal sends for it and its BIOS code.
struct KeySequence {
  std::string bytes;
  std::uint16_t code = 0;
};

// The BIOS code of a key that sends one ASCII byte (US layout scan codes).
// Never 0, which the BIOS keeps for Ctrl-Break.
std::uint16_t ascii_key_code(unsigned char byte);

// Sequences that xterm, VT100/VT220, rxvt and the Linux console send for
// the function, cursor and editing keys, in normal and application mode.
std::vector<KeySequence> fallback_sequences();

class KeyDecoder {
 public:
  // Earlier entries win when two have the same bytes.
  explicit KeyDecoder(std::vector<KeySequence> table);

  // Decodes `bytes` after what was held from earlier calls and returns the
  // keys completed. A possible start of a longer sequence is held.
  std::vector<std::uint16_t> feed(std::string_view bytes);

  // No more bytes are coming for now: what is held is decided. A lone ESC is
  // the Esc key; an incomplete escape sequence or character is dropped.
  std::vector<std::uint16_t> flush();

  // Number of bytes held for a sequence not yet complete.
  std::size_t pending() const { return held_.size(); }

 private:
  enum class Step { key, skip, wait };
  Step decode_one(bool final, std::size_t& length, std::uint16_t& code) const;
  bool prefix_of_entry(std::string_view bytes) const;
  std::vector<std::uint16_t> run(bool final);

  std::vector<KeySequence> table_;
  std::string held_;
};

}  // namespace dos::bios
