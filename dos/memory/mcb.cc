/*
 * Converts the eight-byte name field of a block header to and from a string.
 */
#include "dos/memory/mcb.h"

namespace dos {

std::string Mcb::name() const {
  std::string name;
  // A name of eight characters has no NUL, so the length bounds the loop.
  for (uint16_t i = 0; i < kNameLength; ++i) {
    const uint8_t c = memory_.read8(segment_, static_cast<uint16_t>(kNameOffset + i));
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

void Mcb::set_name(std::string_view name) {
  for (uint16_t i = 0; i < kNameLength; ++i) {
    const uint8_t c = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    memory_.write8(segment_, static_cast<uint16_t>(kNameOffset + i), c);
  }
}

}  // namespace dos
