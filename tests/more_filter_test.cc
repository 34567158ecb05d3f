// MORE's pages: counted as DOS's MORE counts the screen's rows and columns,
// with "-- More --" between them, going on by itself since no key can come.
#include "dos/programs/more_filter.h"

#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include "tests/support/shell_machine.h"

namespace {

constexpr std::string_view kPrompt = "-- More --\r\n\r\n";

std::string numbered_lines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

// MORE on a machine whose BIOS says the screen has `rows` rows, with its
// output and its prompts in one file, so that each prompt shows where it
// came.
std::string more_on_screen(int rows, std::string_view text) {
  test::ScratchDir dir;
  test::write_file(dir / "IN.TXT", text);
  dos::MachineOptions options;
  options.host_env = {"DOS_DRIVE_C=" + dir.path()};
  options.host_cwd = dir.path();
  options.video.rows = rows;
  dos::Machine machine(std::move(options));
  dos::Result<dos::File> in = machine.files().open("C:\\IN.TXT", dos::OpenMode{});
  dos::Result<dos::File> out = machine.files().create("C:\\OUT.TXT");
  EXPECT_TRUE(in.ok() && out.ok());
  if (!in.ok() || !out.ok()) return {};
  dos::programs::Streams io{dos::programs::TextInput(std::move(*in), false), out->fd(), out->fd()};
  EXPECT_EQ(dos::programs::run_more(machine, "", io), 0);
  out->close();
  return test::read_file(dir / "OUT.TXT");
}

TEST(MoreScreenTest, PagesByTheRowsAndColumnsOfTheScreen) {
  const std::string wide(80, 'w');
  struct Case {
    int rows;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      // A screenful is the rows less one, the prompt's row; a blank line
      // goes first, as DOS's MORE writes one.
      {5, "1\r\n2\r\n3\r\n4\r\n5\r\n", "\r\n1\r\n2\r\n3\r\n4\r\n" + std::string(kPrompt) + "5\r\n"},
      {5, "1\r\n2\r\n3\r\n", "\r\n1\r\n2\r\n3\r\n"},
      {3, "1\r\n2\r\n3\r\n4\r\n", "\r\n1\r\n2\r\n" + std::string(kPrompt) + "3\r\n4\r\n" + std::string(kPrompt)},
      // 80 characters fill the row, so their line end starts a second one.
      {5, wide + "\r\nb\r\nc\r\nd\r\n", "\r\n" + wide + "\r\nb\r\nc\r\n" + std::string(kPrompt) + "d\r\n"},
      {5, wide.substr(1) + "\r\nb\r\nc\r\nd\r\n", "\r\n" + wide.substr(1) + "\r\nb\r\nc\r\nd\r\n" + std::string(kPrompt)},
      {3, std::string(170, 'x'), "\r\n" + std::string(160, 'x') + std::string(kPrompt) + std::string(10, 'x')},
      // Tabs go to the next of every eighth column, a backspace one back.
      {3, std::string(10, '\t') + "x\r\ny\r\n", "\r\n" + std::string(10, '\t') + "x\r\n" + std::string(kPrompt) + "y\r\n"},
      {3, std::string(79, 'b') + "\b\bcc\r\ny\r\n", "\r\n" + std::string(79, 'b') + "\b\bcc\r\ny\r\n" + std::string(kPrompt)},
      // The text ends at a Ctrl-Z.
      {3, "1\r\n\x1a" "2\r\n3\r\n", "\r\n1\r\n"},
      {25, "", "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(more_on_screen(c.rows, c.in), c.out) << c.rows << " rows: " << c.in.substr(0, 20);
  }
}

TEST(MoreFilterTest, TheInterpreterGivesItTwentyFiveRowsWithoutATerminal) {
  test::ShellMachine m;
  m.file("WORK/LONG.TXT", numbered_lines(30));
  m.file("WORK/TWO.TXT", numbered_lines(48));
  struct Case {
    std::string line;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"MORE < LONG.TXT", "\r\n" + numbered_lines(30), std::string(kPrompt)},
      {"TYPE LONG.TXT | MORE", "\r\n" + numbered_lines(30), std::string(kPrompt)},
      {"more < two.txt", "\r\n" + numbered_lines(48), std::string(kPrompt) + std::string(kPrompt)},
      {"MORE < NUL", "\r\n", ""},
      {"MORE", "\r\n", ""},
  };
  for (const Case& c : cases) {
    test::ShellOutput r = m.run(c.line);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_EQ(r.errorlevel, 0) << c.line;
  }
  m.run("MORE < LONG.TXT > PAGED.TXT");
  EXPECT_EQ(m.read("WORK/PAGED.TXT"), "\r\n" + numbered_lines(30));
  EXPECT_EQ(m.run("MORE /?").out.substr(0, 38), "Displays output one screen at a time.\r");
}

}  // namespace
