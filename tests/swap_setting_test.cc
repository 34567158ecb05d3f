#include "service/swap_setting.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

namespace {

TEST(SwapSettingTest, DecimalOrHexSixteenBitsAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<uint16_t> value;
  };
  const Case cases[] = {
      {"7", 7},           {"0", 0},       {"65535", 0xFFFF}, {"0x0017", 0x17},   {"0X8000", 0x8000},
      {"0xffff", 0xFFFF}, {"seven", {}},  {"-1", {}},        {"+7", {}},         {"65536", {}},
      {"0x10000", {}},    {"7 8", {}},    {"", {}},          {"0x", {}},         {"7h", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(zymlan::parse_swap_setting(c.text), c.value) << c.text;
}

}  // namespace
