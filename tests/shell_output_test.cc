// The interpreter's own output where a host reads it (a console, a journal,
// the machine's child console) is the host's text; into a file, which the
// board reads, it stays DOS text.
#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

TEST(ShellHostConsoleTest, PipesGetUtf8AndLineFeedsFilesKeepDosText) {
  test::ScratchDir dir;
  test::write_file(dir / "CAFE.TXT", "Caf\x82 \xB0\r\n");
  test::RunOptions o;
  o.cwd = dir.path();
  o.argv = {COMMAND_COM_BIN, "/c", "type CAFE.TXT"};
  EXPECT_EQ(test::run(o).out, "Caf\xC3\xA9 \xE2\x96\x91\n");

  o.argv = {COMMAND_COM_BIN, "/c", "nosuchprogram"};
  EXPECT_EQ(test::run(o).err, "Bad command or file name\n");

  o.argv = {COMMAND_COM_BIN, "/c", "type CAFE.TXT >OUT.TXT"};
  ASSERT_EQ(test::run(o).exit_code, 0);
  EXPECT_EQ(test::read_file(dir / "OUT.TXT"), "Caf\x82 \xB0\r\n");
}

}  // namespace
