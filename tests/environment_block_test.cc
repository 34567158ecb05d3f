#include "dos/memory/environment_block.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(EnvironmentBlockTest, EncodesStringsThenCountAndPath) {
  const std::vector<uint8_t> block = dos::encode_environment(Strings{"A=1", "PATH=C:\\"}, "C:\\Z.EXE");
  const std::string expected("A=1\0PATH=C:\\\0\0\x01\0C:\\Z.EXE\0", 25);
  EXPECT_EQ(std::string(block.begin(), block.end()), expected);
}

TEST(EnvironmentBlockTest, RoundTrips) {
  struct Case {
    Strings given;
    Strings kept;
  };
  const Case cases[] = {
      {{}, {}},
      {{"COMSPEC=Z:\\COMMAND.COM"}, {"COMSPEC=Z:\\COMMAND.COM"}},
      {{"", "A=1", std::string("B=2\0hidden", 10), ""}, {"A=1", "B=2"}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> block = dos::encode_environment(c.given, "D:\\BIN\\ZYMLAN.EXE");
    const dos::EnvironmentContents read = dos::decode_environment(block);
    EXPECT_EQ(read.strings, c.kept);
    EXPECT_EQ(read.program_path, "D:\\BIN\\ZYMLAN.EXE");
  }
}

TEST(EnvironmentBlockTest, StaysWithinTheDosLimit) {
  const Strings strings = {"A=" + std::string(20000, 'a'), "B=" + std::string(20000, 'b'), "C=c"};
  const std::vector<uint8_t> block = dos::encode_environment(strings, "C:\\P.EXE");
  EXPECT_LE(block.size(), dos::kMaxEnvironmentBytes);
  const dos::EnvironmentContents read = dos::decode_environment(block);
  EXPECT_EQ(read.strings, (Strings{strings[0], "C=c"}));
  EXPECT_EQ(read.program_path, "C:\\P.EXE");
}

TEST(EnvironmentBlockTest, TruncatedBlockReadsNoFurtherThanItsEnd) {
  const std::vector<uint8_t> block = dos::encode_environment(Strings{"LONGNAME=value"}, "C:\\P.EXE");
  for (size_t cut = 0; cut < block.size(); ++cut) {
    const dos::EnvironmentContents read =
        dos::decode_environment(std::span<const uint8_t>(block).first(cut));
    EXPECT_LE(read.strings.size(), 1u);
    EXPECT_LE(read.program_path.size(), 8u);
  }
}

}  // namespace
