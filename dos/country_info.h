// What DOS's country information holds for code page 437 in the United
// States (country 001): the upper-case table by which DOS capitalizes text
// and file names, and the collating sequence by which SORT orders lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// The byte in upper case as the table has it: a-z as A-Z; an accented
// letter as its own capital where code page 437 has one (ä as Ä, ñ as Ñ),
// else as its base letter (é as E, â as A). Other bytes stay.
uint8_t country_upper(uint8_t byte);
std::string country_upper(std::string_view text);

// The byte's weight in the collating sequence: letters without regard to
// case, accented ones as their base letter (é and É as E, ß as S), the
// currency signs ¢ £ ¥ ₧ ƒ as $, ¿ as ?, ¡ as !, « and » as ". Every other
// byte weighs its own value.
uint8_t collating_weight(uint8_t byte);

}  // namespace dos
