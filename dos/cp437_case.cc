#include "dos/cp437_case.h"

#include <array>
#include <utility>

namespace dos {
namespace {

// Lower-case letters above ASCII and their capitals, both in the code page.
constexpr std::array<std::pair<uint8_t, uint8_t>, 10> kPairs{{
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0xE5, 0xE4},  // σ Σ
    {0xED, 0xE8},  // φ Φ
}};

}  // namespace

uint8_t cp437_upper(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<uint8_t>(byte - 'a' + 'A');
  for (const auto& [lower, upper] : kPairs) {
    if (byte == lower) return upper;
  }
  return byte;
}

uint8_t cp437_lower(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return static_cast<uint8_t>(byte - 'A' + 'a');
  for (const auto& [lower, upper] : kPairs) {
    if (byte == upper) return lower;
  }
  return byte;
}

std::string cp437_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(cp437_upper(static_cast<uint8_t>(c)));
  return out;
}

std::string cp437_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(cp437_lower(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace dos
