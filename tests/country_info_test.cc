// Code page 437's upper-case table and collating sequence, as DOS's
// country information for the United States has them.
#include "dos/country_info.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  uint8_t byte;
  uint8_t expected;
};

TEST(CountryInfoTest, UpperCase) {
  const Case cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {'[', '['},   {'{', '{'},
      {0x81, 0x9A},  // ü Ü
      {0x84, 0x8E},  // ä Ä
      {0x86, 0x8F},  // å Å
      {0x87, 0x80},  // ç Ç
      {0x91, 0x92},  // æ Æ
      {0x94, 0x99},  // ö Ö
      {0xA4, 0xA5},  // ñ Ñ
      {0x82, 'E'},   // é has no capital in the table: E
      {0x83, 'A'},   // â
      {0x85, 'A'},   // à
      {0xA0, 'A'},   // á
      {0x8B, 'I'},   // ï
      {0x93, 'O'},   // ô
      {0x97, 'U'},   // ù
      {0x98, 'Y'},   // ÿ
      {0x90, 0x90},  // É stays
      {0x9B, 0x9B},  // ¢
      {0xE1, 0xE1},  // ß
      {0xFF, 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::country_upper(c.byte), c.expected) << int(c.byte);
  EXPECT_EQ(dos::country_upper(std::string_view("caf\x82 \x84pfel")), "CAFE \x8ePFEL");
}

TEST(CountryInfoTest, CollatingWeights) {
  const Case cases[] = {
      {'a', 'A'},   {'Z', 'Z'},   {'_', '_'},   {'`', '`'},   {'~', '~'},   {' ', ' '},   {0x00, 0x00},
      {0x80, 'C'},   // Ç
      {0x87, 'C'},   // ç
      {0x81, 'U'},   // ü
      {0x9A, 'U'},   // Ü
      {0x82, 'E'},   // é
      {0x90, 'E'},   // É
      {0x8E, 'A'},   // Ä
      {0x91, 'A'},   // æ
      {0xA4, 'N'},   // ñ
      {0xA5, 'N'},   // Ñ
      {0x98, 'Y'},   // ÿ
      {0x9B, '$'},   // ¢
      {0x9F, '$'},   // ƒ
      {0xA8, '?'},   // ¿
      {0xAD, '!'},   // ¡
      {0xAE, '"'},   // «
      {0xAF, '"'},   // »
      {0xA6, 0xA6},  // ª keeps its place
      {0xE1, 'S'},   // ß
      {0xE0, 0xE0},  // α
      {0xB3, 0xB3},  // a box line
      {0xFF, 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::collating_weight(c.byte), c.expected) << int(c.byte);
}

}  // namespace
