#include "dos/cp437.h"

#include <array>

namespace dos {
namespace {

// Glyphs of bytes 00h to 1Fh.
constexpr std::array<uint16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

constexpr uint16_t kHouse = 0x2302;  // 7Fh

// Glyphs of bytes 80h to FFh.
constexpr std::array<uint16_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

}  // namespace

uint32_t cp437_glyph(uint8_t byte) {
  if (byte < kControlGlyphs.size()) return kControlGlyphs[byte];
  if (byte == 0x7F) return kHouse;
  if (byte >= 0x80) return kUpperHalf[byte - 0x80];
  return byte;
}

std::optional<uint8_t> cp437_of(uint32_t code_point) {
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);
  for (size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == code_point) return static_cast<uint8_t>(0x80 + i);
  }
  // Look-alikes that text written for the PC used for the same glyphs.
  switch (code_point) {
    case 0x03B2: return 0xE1;  // beta as sharp s
    case 0x03BC: return 0xE6;  // micro sign's Greek twin
    case 0x2126: return 0xEA;  // ohm sign
    default: return std::nullopt;
  }
}

void Utf8Decoder::feed(std::string_view text, std::string& out) {
  for (char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    if (pending_ > 0) {
      if ((b & 0xC0) == 0x80) {
        code_point_ = (code_point_ << 6) | (b & 0x3F);
        ++length_;
        if (--pending_ > 0) continue;
        // Overlong forms are not characters.
        const bool overlong = (length_ == 2 && code_point_ < 0x80) ||
                              (length_ == 3 && code_point_ < 0x800) ||
                              (length_ == 4 && code_point_ < 0x10000);
        std::optional<uint8_t> byte = overlong ? std::nullopt : cp437_of(code_point_);
        out += byte ? static_cast<char>(*byte) : '?';
        continue;
      }
      pending_ = 0;
      out += '?';  // the sequence broke off; this byte starts afresh
    }
    if (b < 0x80) {
      out += ch;
    } else if ((b & 0xE0) == 0xC0) {
      code_point_ = b & 0x1F, pending_ = 1, length_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      code_point_ = b & 0x0F, pending_ = 2, length_ = 1;
    } else if ((b & 0xF8) == 0xF0) {
      code_point_ = b & 0x07, pending_ = 3, length_ = 1;
    } else {
      out += '?';
    }
  }
}

void Utf8Decoder::finish(std::string& out) {
  if (pending_ > 0) out += '?';
  pending_ = 0;
}

void append_utf8(uint32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace dos
