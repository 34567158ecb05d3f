// The swap directory: where a swapped launch writes its swap file.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/swap_directory.h"
#include "tests/support/launcher_machine.h"

namespace {

using zymlan::launcher::find_swap_directory;

class SwapDirectoryTest : public ::testing::Test {
 protected:
  // RO loses its write bits and AFILE is a plain file, so the search has to pass over both. Mode
  // 0555 stops an ordinary user; root can write regardless of it.
  SwapDirectoryTest() {
    test::make_dir(m_.host("TEMP"));
    test::make_dir(m_.host("RO"));
    std::filesystem::permissions(m_.host("RO"), std::filesystem::perms{0555});
    m_.file("AFILE");
  }
  std::string swap_directory(std::vector<std::string> env, int expected) {
    m_.restart(std::move(env));
    // Seeded so that a search which leaves the output untouched shows up in the comparison.
    std::string directory = "stale";
    EXPECT_EQ(find_swap_directory(m_.machine(), m_.state(), directory), expected);
    return directory;
  }
  test::LauncherMachine m_;
};

TEST_F(SwapDirectoryTest, FirstWritableDirectoryOfTmpTempCurrentRoot) {
  // TMP and TEMP are host directories, given to DOS programs in DOS form.
  const std::string q = "DOS_DRIVE_Q=" + m_.host("gone");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host("TEMP"), "TEMP=" + m_.host("RO")}, 1), "C:\\TEMP\\");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host("RO")}, 1), "C:\\WORK\\");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host("RO"), "TEMP=" + m_.host("TEMP") + "/"}, 1), "C:\\TEMP\\");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host("AFILE"), "TEMP=" + m_.host("NODIR")}, 1), "C:\\WORK\\");
  // Drive Q is mapped to a host directory that was not created, so TMP leads nowhere and the
  // search goes on to the current directory.
  EXPECT_EQ(swap_directory({q, "TMP=" + m_.host("gone")}, 1), "C:\\WORK\\");
  EXPECT_EQ(swap_directory({"TMP=" + m_.host(std::string(170, 'T'))}, 1), "C:\\WORK\\");
}

TEST_F(SwapDirectoryTest, RootWhenTheCurrentDirectoryIsReadOnly) {
  // TMP is refused as read-only, TEMP is not given and WORK now refuses writes too, which leaves
  // the root.
  std::filesystem::permissions(m_.host("WORK"), std::filesystem::perms{0555});
  EXPECT_EQ(swap_directory({"TMP=C:\\RO"}, 1), "C:\\");
}

}  // namespace
