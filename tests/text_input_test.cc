// The text that FIND, SORT and MORE read: DOS text up to its Ctrl-Z, in
// lines, and the host's text from a pipe made DOS text.
#include "dos/programs/text_input.h"

#include <gtest/gtest.h>

#include <thread>

#include "dos/host/host.h"

#include "tests/support/scratch.h"

namespace {

using dos::programs::TextInput;
using dos::programs::TextLine;

// Every line of `input`, each as its text and "|" when a line feed ended it.
std::vector<std::string> lines_of(TextInput& input, size_t limit) {
  std::vector<std::string> out;
  while (std::optional<TextLine> line = input.next_line(limit)) out.push_back(line->text + (line->ended ? "|" : ""));
  return out;
}

dos::host::Host& os() { return *dos::host::posix_host(); }

TextInput file_input(const test::ScratchDir& dir, std::string_view content) {
  test::write_file(dir / "in", content);
  dos::host::Outcome<int> fd = os().open(dir / "in", dos::host::OpenFlags{});
  EXPECT_TRUE(fd.ok());
  return TextInput(dos::File(fd.ok() ? *fd : -1, os()), false);
}

TEST(TextInputTest, LinesOfDosText) {
  struct Case {
    std::string content;
    size_t limit;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", 100, {"a|", "b|"}},
      {"a\nb", 100, {"a|", "b"}},
      {"a\r\n\r\n\nb\rc\r\n", 100, {"a|", "|", "|", "b\rc|"}},
      {"a\r\n\x1a" "b\r\n", 100, {"a|"}},
      {"\x1a", 100, {}},
      {"", 100, {}},
      // Longer lines in pieces; a line as long as the limit is one line.
      {"abcdefg\r\nxy\r\n", 3, {"abc", "def", "g|", "xy|"}},
      {"abc\r\nabc\nabcd", 3, {"abc|", "abc|", "abc", "d"}},
      {std::string(20000, 'x') + "\r\n", 100000, {std::string(20000, 'x') + "|"}},
  };
  for (const Case& c : cases) {
    test::ScratchDir dir;
    TextInput input = file_input(dir, c.content);
    EXPECT_EQ(lines_of(input, c.limit), c.lines) << c.content.substr(0, 20);
    EXPECT_EQ(input.error(), dos::Error::none);
  }
}

TEST(TextInputTest, HostTextFromAPipeIsMadeDosText) {
  dos::host::Outcome<dos::host::Pipe> pipe = os().make_pipe(false);
  ASSERT_TRUE(pipe.ok());
  // é split between two writes still comes out as one character.
  std::thread writer([fd = pipe->write_end] {
    for (std::string_view piece : {std::string_view("caf\xc3"), std::string_view("\xa9\nna\xc3\xafve\r\n\xe2\x82\xac\n")}) {
      const auto bytes = std::span(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
      dos::host::Outcome<size_t> n = os().write(fd, bytes);
      EXPECT_TRUE(n.ok() && *n == piece.size());
    }
    os().close(fd);
  });
  TextInput input(dos::File(pipe->read_end, os()), true);
  EXPECT_EQ(lines_of(input, 100), (std::vector<std::string>{"caf\x82|", "na\x8bve|", "?|"}));
  writer.join();
}

}  // namespace
