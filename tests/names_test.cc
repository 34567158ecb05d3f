#include "dos/names.h"

#include <gtest/gtest.h>

namespace {

TEST(NamesTest, WhatDosMakesOfAGivenName) {
  struct Case { std::string given; std::optional<std::string> form; };
  const Case cases[] = {
      {"FILE.TXT", "FILE.TXT"},
      {"file.txt", "file.txt"},                    // case as given
      {"LONGFILENAME.TXT", "LONGFILE.TXT"},        // base cut to 8
      {"FILE.JPEG", "FILE.JPE"},                   // extension cut to 3
      {"LONGFILENAME.$$2", "LONGFILE.$$2"},
      {"FILE.", "FILE"},                           // a lone dot ends nothing
      {"caf\x82.txt", "caf\x82.txt"},              // code page 437 letters
      {"AB~CD12.TXT", "AB~CD12.TXT"},
      {".", "."},
      {"..", ".."},
      {"", std::nullopt},
      {".PROFILE", std::nullopt},                  // no base
      {"A.B.C", std::nullopt},                     // a second dot
      {"FILE..", std::nullopt},
      {"A B.TXT", std::nullopt},
      {"A\xFF" "B", std::nullopt},                 // the other blank
      {"A\x01" "B", std::nullopt},
      {"A\x7F", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::dos_name_form(c.given), c.form) << c.given;
  for (const char* refused : {"A+B", "A,B", "A;B", "A=B", "A[B", "A]B", "A\"B", "A<B", "A>B", "A|B", "A*", "A?"})
    EXPECT_FALSE(dos::dos_name_form(refused).has_value()) << refused;
}

TEST(NamesTest, KeysAreInCodePage437sUpperCase) {
  EXPECT_EQ(dos::dos_name_key("caf\x82.txt"), "CAF\x90.TXT");
  EXPECT_EQ(dos::dos_name_key("LongFileName.Text"), "LONGFILE.TEX");
  EXPECT_FALSE(dos::dos_name_key("a b").has_value());
  // Wildcard templates take the same case: caf?.* matches CAFÉ.TXT.
  EXPECT_TRUE(dos::template_matches(dos::name_template("caf\x82*.*"), dos::name_template("CAF\x90.TXT")));
}

TEST(NamesTest, NewNamesAreThoseThatCutToAnEightThreeName) {
  EXPECT_FALSE(dos::is_new_name_refused("D:\\DL\\LONGFILENAME.ZIP"));
  EXPECT_FALSE(dos::is_new_name_refused("D:\\DL\\NEW\\"));
  EXPECT_TRUE(dos::is_new_name_refused("D:\\DL\\A B.ZIP"));
  EXPECT_TRUE(dos::is_new_name_refused("D:\\DL\\ARCHIVE.TAR.GZ"));
  EXPECT_TRUE(dos::is_new_name_refused("D:"));
  EXPECT_TRUE(dos::is_new_name_refused("D:\\DL\\.."));
}

}  // namespace
