#include "dos/cp437_case.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437CaseTest, LettersWhoseOtherCaseTheCodePageHolds) {
  struct Case { uint8_t lower; uint8_t upper; };
  const Case cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {0x81, 0x9A} /* ü Ü */, {0x82, 0x90} /* é É */, {0x84, 0x8E} /* ä Ä */,
      {0x86, 0x8F} /* å Å */, {0x87, 0x80} /* ç Ç */, {0x91, 0x92} /* æ Æ */, {0x94, 0x99} /* ö Ö */,
      {0xA4, 0xA5} /* ñ Ñ */, {0xE5, 0xE4} /* σ Σ */, {0xED, 0xE8} /* φ Φ */,
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::cp437_upper(c.lower), c.upper) << std::hex << int{c.lower};
    EXPECT_EQ(dos::cp437_lower(c.upper), c.lower) << std::hex << int{c.upper};
    EXPECT_EQ(dos::cp437_upper(c.upper), c.upper) << std::hex << int{c.upper};
  }
}

TEST(Cp437CaseTest, EverythingElseStays) {
  // â à ê è ï î ì ô ò û ù ÿ á í ó ú have no capital in the code page; ß, π
  // and µ none either; digits, punctuation and box drawing have no case.
  for (int b : {0x83, 0x85, 0x88, 0x8A, 0x8B, 0x8C, 0x8D, 0x93, 0x95, 0x96, 0x97, 0x98, 0xA0, 0xA1, 0xA2,
                    0xA3, 0xE1, 0xE3, 0xE6, 0xB3, int{'0'}, int{'~'}, int{'$'}, 0xFF}) {
    const auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(dos::cp437_upper(byte), byte) << std::hex << b;
    EXPECT_EQ(dos::cp437_lower(byte), byte) << std::hex << b;
  }
  EXPECT_EQ(dos::cp437_upper("caf\x82.txt"), "CAF\x90.TXT");
  EXPECT_EQ(dos::cp437_lower("CAF\x90.TXT"), "caf\x82.txt");
}

}  // namespace
