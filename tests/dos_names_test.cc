// The scheme by which one host name looks to DOS. Boards keep the names they
// were shown, so every alias here is fixed for good: a change to this table
// is a change that breaks boards.
#include "dos/host/dos_names.h"

#include <gtest/gtest.h>

#include "dos/names.h"

namespace {

using dos::host::alias_of;
using dos::host::own_dos_name;

TEST(DosNamesTest, HostNamesWithAnEightThreeNameOfTheirOwn) {
  struct Case { std::string host; std::string dos; };
  const Case cases[] = {
      {"README", "README"},
      {"file.zip", "FILE.ZIP"},
      {"File.Zip", "FILE.ZIP"},
      {"caf\u00e9.txt", "CAF\x90.TXT"},          // é is 82h, its capital É 90h
      {"CAF\u00c9.TXT", "CAF\x90.TXT"},
      {"na\u00efve.txt", "NA\x8BVE.TXT"},        // ï has no capital in the code page
      {"\u03c3.txt", "\xE4.TXT"},                // σ, capital Σ E4h
      {"~tmp", "~TMP"},                          // a "~" alone makes no alias
      {"$$2.$$2", "$$2.$$2"},
      {".", "."},
      {"..", ".."},
  };
  for (const Case& c : cases) EXPECT_EQ(own_dos_name(c.host), c.dos) << c.host;
}

TEST(DosNamesTest, EveryOtherHostNameHasOnlyAliases) {
  struct Case { std::string host; std::string first; std::string second; };
  const Case cases[] = {
      {"a very long upload name.zip", "AV~9SQ5Z.ZIP", "AV~ZBCGM.ZIP"},
      {"archive.tar.gz", "AR~SNJ7J.GZ", "AR~52H26.GZ"},           // the last dot's extension
      {"\u00e9l\u00e9phant rose.jpeg", "\x90L~ZNZE9.JPE", "\x90L~XZ1TC.JPE"},
      {"a b.txt", "AB~SJY1G.TXT", "AB~0LDD1.TXT"},                // blanks
      {"a+b.txt", "AB~11HOJ.TXT", "AB~TNDNM.TXT"},
      {"a,b;c=d", "AB~S34MD", "AB~J2FL0"},
      {"a[1].txt", "A1~62R5X.TXT", "A1~LWV2C.TXT"},
      {"tab\there", "TA~YTDRT", "TA~K2M48"},                      // a control character
      {"caf\xe9.txt", "CA~HR0UI.TXT", "CA~6A33V.TXT"},            // Latin-1, no UTF-8
      {"\xc1\x81", "~D3MPJ", "~L3G2E"},                           // an overlong "A"
      {"\u65e5\u672c.txt", "~WTCD3.TXT", "~ZXZCM.TXT"},          // nothing the code page holds
      {"\u03b2eta", "\xE1" "E~MGNCJ", "\xE1" "E~YL9AQ"},          // β only looks like ß
      {"nul", "NU~4GHR4", "NU~Z0N75"},                            // device names
      {"con.txt", "CO~MD2Z1.TXT", "CO~X737W.TXT"},
      {".profile", "PR~1WORM", "PR~AJ1UB"},                       // no extension
      {"FILE.", "FI~SRY1J", "FI~3O2GM"},
      {"+++", "~TELM0", "~RATX5"},
      {std::string(251, 'x') + ".txt", "XX~H6T2H.TXT", "XX~0QFC8.TXT"},  // 255 bytes
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(own_dos_name(c.host).has_value()) << c.host;
    EXPECT_EQ(alias_of(c.host, 0), c.first) << c.host;
    EXPECT_EQ(alias_of(c.host, 1), c.second) << c.host;
    EXPECT_TRUE(dos::is_valid_83_name(c.first)) << c.host;
    EXPECT_TRUE(dos::is_valid_83_name(c.second)) << c.host;
  }
}

TEST(DosNamesTest, HashAndSpellingAreFixed) {
  // FNV-1a's published test values.
  EXPECT_EQ(dos::host::fnv1a(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(dos::host::fnv1a("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(dos::host::fnv1a("foobar"), 0x85944171f73967e8ULL);
  EXPECT_EQ(dos::host::host_spelling("CAF\x90.TXT"), "CAF\u00c9.TXT");
  EXPECT_EQ(dos::host::host_spelling("caf\x82.txt"), "caf\u00e9.txt");
}

}  // namespace
