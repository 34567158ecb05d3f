// The value of a `swap` line of the configuration file: the launcher's
// method word, decimal (7) or hexadecimal with 0x (0x0017), 0 to 65535.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zymlan {

// Nothing for anything else: a sign, other words, a value over 16 bits.
std::optional<uint16_t> parse_swap_setting(std::string_view text);

}  // namespace zymlan
