// Upper and lower case in code page 437 as its glyphs have them: a-z and
// the accented and Greek letters whose other case the code page also holds
// (é 82h and É 90h, ñ A4h and Ñ A5h, σ E5h and Σ E4h, ...). A letter whose
// other case is missing from the code page (â, ß, π) stays as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

uint8_t cp437_upper(uint8_t byte);
uint8_t cp437_lower(uint8_t byte);
std::string cp437_upper(std::string_view text);
std::string cp437_lower(std::string_view text);

}  // namespace dos
