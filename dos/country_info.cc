#include "dos/country_info.h"

#include <array>

namespace dos {
namespace {

constexpr uint8_t kFirstAccented = 0x80;
constexpr uint8_t kSharpS = 0xE1;

// 80h to AFh, where the letters with accents lie; above that only ß has a
// weight other than its own.
constexpr std::array<uint8_t, 48> kUpper{
    0x80, 0x9A, 'E',  'A',  0x8E, 'A',  0x8F, 0x80,  // Ç ü é â ä à å ç
    'E',  'E',  'E',  'I',  'I',  'I',  0x8E, 0x8F,  // ê ë è ï î ì Ä Å
    0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',   // É æ Æ ô ö ò û ù
    'Y',  0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    'A',  'I',  'O',  'U',  0xA5, 0xA5, 0xA6, 0xA7,  // á í ó ú ñ Ñ ª º
    0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,  // ¿ ⌐ ¬ ½ ¼ ¡ « »
};

constexpr std::array<uint8_t, 48> kWeight{
    'C',  'U',  'E',  'A',  'A',  'A',  'A',  'C',   // Ç ü é â ä à å ç
    'E',  'E',  'E',  'I',  'I',  'I',  'A',  'A',   // ê ë è ï î ì Ä Å
    'E',  'A',  'A',  'O',  'O',  'O',  'U',  'U',   // É æ Æ ô ö ò û ù
    'Y',  'O',  'U',  '$',  '$',  '$',  '$',  '$',   // ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    'A',  'I',  'O',  'U',  'N',  'N',  0xA6, 0xA7,  // á í ó ú ñ Ñ ª º
    '?',  0xA9, 0xAA, 0xAB, 0xAC, '!',  '"',  '"',   // ¿ ⌐ ¬ ½ ¼ ¡ « »
};

bool is_ascii_lower(uint8_t byte) { return byte >= 'a' && byte <= 'z'; }

bool in_accented_range(uint8_t byte) { return byte >= kFirstAccented && byte < kFirstAccented + kUpper.size(); }

}  // namespace

uint8_t country_upper(uint8_t byte) {
  if (is_ascii_lower(byte)) return static_cast<uint8_t>(byte - 'a' + 'A');
  if (in_accented_range(byte)) return kUpper[byte - kFirstAccented];
  return byte;
}

std::string country_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(country_upper(static_cast<uint8_t>(c)));
  return out;
}

uint8_t collating_weight(uint8_t byte) {
  if (is_ascii_lower(byte)) return static_cast<uint8_t>(byte - 'a' + 'A');
  if (in_accented_range(byte)) return kWeight[byte - kFirstAccented];
  if (byte == kSharpS) return 'S';
  return byte;
}

}  // namespace dos
