/*
 * Turns the text of a number into a 16-bit value, and gives nothing unless the whole text is that
 * number.
 */
#include "service/swap_setting.h"

#include <charconv>

namespace zymlan {

std::optional<uint16_t> parse_swap_setting(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  // Wider than the result, so that 65536 is seen and refused instead of wrapping to 0.
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace zymlan
