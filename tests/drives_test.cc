#include "dos/drives.h"

#include <gtest/gtest.h>

#include "dos/host/directories.h"
#include "tests/support/scratch.h"

namespace {

dos::host::Directories& host_directories() {
  static dos::host::Directories directories(*dos::host::posix_host());
  return directories;
}

class DrivesTest : public ::testing::Test {
 protected:
  DrivesTest() : drives_(host_directories(), {"DOS_DRIVE_D=" + dir_.path(), "DOS_DRIVE_Q=" + dir_ / "missing"}, dir_ / "Work", "") {
    test::make_dir(dir_ / "Work/Sub");
    test::make_dir(dir_ / "DL");
    test::write_file(dir_ / "DL/File.Zip", "x");
  }
  test::ScratchDir dir_;
  dos::Drives drives_;
};

TEST_F(DrivesTest, CurrentDriveAndDirectoryComeFromTheLongestMapping) {
  EXPECT_EQ(drives_.current_drive(), 'D');
  EXPECT_EQ(*drives_.current_directory('D'), "WORK");
  EXPECT_EQ(*drives_.current_directory('C'), "");
  EXPECT_EQ(drives_.current_directory('E').error(), dos::Error::invalid_drive);
}

TEST_F(DrivesTest, ResolvesWithoutRegardToCase) {
  struct Case { std::string dos; std::string host; bool exists; };
  const Case cases[] = {
      {"D:\\DL\\FILE.ZIP", dir_ / "DL/File.Zip", true},
      {"d:/dl/file.zip", dir_ / "DL/File.Zip", true},
      {"D:\\DL\\NEW.TXT", dir_ / "DL/NEW.TXT", false},
      {"SUB", dir_ / "Work/Sub", true},
      {"..\\DL\\.\\FILE.ZIP", dir_ / "DL/File.Zip", true},
      {"D:\\..\\..\\DL", dir_ / "DL", true},
      {"C:" + dir_.path() + "/DL", dir_ / "DL", true},
  };
  for (const Case& c : cases) {
    dos::Result<dos::HostPath> r = drives_.resolve(c.dos);
    ASSERT_TRUE(r.ok()) << c.dos;
    EXPECT_EQ(r->path, c.host) << c.dos;
    EXPECT_EQ(r->exists, c.exists) << c.dos;
  }
}

TEST_F(DrivesTest, OfCaseTwinsTheUpperThenTheLowerCaseSpellingKeepsTheName) {
  // Every spelling of a DOS name reaches the one twin that shows under it;
  // the others have aliases.
  test::write_file(dir_ / "DL/file.zip", "y");
  for (const char* name : {"D:\\DL\\file.zip", "D:\\DL\\File.Zip", "D:\\DL\\FILE.ZIP"})
    EXPECT_EQ(drives_.resolve(name)->path, dir_ / "DL/file.zip") << name;
  test::write_file(dir_ / "DL/FILE.ZIP", "z");
  EXPECT_EQ(drives_.resolve("D:\\DL\\file.zip")->path, dir_ / "DL/FILE.ZIP");
}

TEST_F(DrivesTest, ErrorsForDrivesAndDirectories) {
  int not_ready_calls = 0;
  drives_.on_not_ready = [&](char d) { not_ready_calls += d == 'Q'; };
  EXPECT_EQ(drives_.resolve("E:\\X").error(), dos::Error::invalid_drive);
  EXPECT_EQ(drives_.resolve("Q:\\X").error(), dos::Error::not_ready);
  EXPECT_EQ(not_ready_calls, 1);
  EXPECT_EQ(drives_.resolve("D:\\NODIR\\X").error(), dos::Error::path_not_found);
  EXPECT_EQ(drives_.resolve("D:\\DL\\FILE.ZIP\\X").error(), dos::Error::path_not_found);
}

TEST_F(DrivesTest, ChangeDirectoryIsPerDriveAndLeavesTheHostAlone) {
  EXPECT_EQ(drives_.change_directory("D:\\dl"), dos::Error::none);
  EXPECT_EQ(*drives_.current_directory('D'), "DL");
  EXPECT_EQ(drives_.change_directory("C:\\tmp"), dos::Error::none);
  EXPECT_EQ(*drives_.current_directory('C'), "TMP");
  EXPECT_EQ(drives_.current_drive(), 'D');
  EXPECT_EQ(*drives_.current_host_directory(), dir_ / "DL");
  EXPECT_EQ(drives_.change_directory("D:\\DL\\FILE.ZIP"), dos::Error::path_not_found);
  EXPECT_EQ(*drives_.current_directory('D'), "DL");
}

TEST_F(DrivesTest, HostPathsBecomeDosPaths) {
  // Each component under the DOS name its directory shows it by.
  test::write_file(dir_ / "DL/a long name.txt", "");
  EXPECT_EQ(drives_.to_dos(dir_ / "DL/File.Zip")->text(), "D:\\DL\\FILE.ZIP");
  EXPECT_EQ(drives_.to_dos(dir_ / "DL/a long name.txt")->text(), "D:\\DL\\AL~LQ04Z.TXT");
  EXPECT_EQ(drives_.to_dos("/usr/bin")->text(), "C:\\USR\\BIN");
  EXPECT_EQ(drives_.to_dos(dir_.path())->text(), "D:\\");
  EXPECT_FALSE(drives_.to_dos("relative").has_value());
}

}  // namespace

namespace {

TEST(DriveSettingsTest, HostRootGetsADriveOfItsOwnWhenCIsMapped) {
  test::ScratchDir dir;
  struct Case {
    std::vector<std::string> env;
    char host_drive;  // the letter that reaches /usr/bin, 0 for none
  };
  const Case cases[] = {
      {{}, 'C'},
      {{"DOS_DRIVE_C=" + dir.path()}, 'Y'},
      {{"DOS_DRIVE_C=" + dir.path(), "DOS_HOST_DRIVE=H"}, 'H'},
      {{"DOS_DRIVE_C=" + dir.path(), "DOS_HOST_DRIVE=h:"}, 'H'},
      {{"DOS_DRIVE_C=" + dir.path(), "DOS_DRIVE_Y=" + dir.path()}, 0},  // the board's own Y: wins
      {{"DOS_DRIVE_C=" + dir.path(), "DOS_DRIVE_R=/"}, 'R'},
  };
  for (const Case& c : cases) {
    dos::Drives drives(host_directories(), c.env, "/", "");
    std::optional<dos::DosPath> bin = drives.to_dos("/usr/bin");
    ASSERT_EQ(bin.has_value(), c.host_drive != 0) << c.env.size();
    if (bin) {
      EXPECT_EQ(bin->text(), std::string(1, c.host_drive) + ":\\USR\\BIN");
    }
    EXPECT_TRUE(drives.bad_settings().empty());
  }
}

TEST(DriveSettingsTest, SettingsThatMapNothingAreNamedWithTheReason) {
  struct Case {
    std::string entry;
    std::string reason;
  };
  const Case cases[] = {
      {"DOS_DRIVE_D=srv/bbs/dl", "DOS_DRIVE_D=srv/bbs/dl: not an absolute host directory, so drive D: is not mapped"},
      {"DOS_DRIVE_D=", "DOS_DRIVE_D=: not an absolute host directory, so drive D: is not mapped"},
      {"DOS_DRIVE_DL=/srv", "DOS_DRIVE_DL=/srv: DOS_DRIVE_ takes one drive letter, as in DOS_DRIVE_D=/srv/bbs/dl"},
      {"DOS_DRIVE_1=/srv", "DOS_DRIVE_1=/srv: DOS_DRIVE_ takes one drive letter, as in DOS_DRIVE_D=/srv/bbs/dl"},
      {"DOS_DRIVE_Z=/srv", "DOS_DRIVE_Z=/srv: Z: is the built-in drive and cannot be mapped"},
      {"DOS_HOST_DRIVE=Z", "DOS_HOST_DRIVE=Z: not a drive letter from A to Y; the host root goes on Y:"},
      {"DOS_HOST_DRIVE=HD", "DOS_HOST_DRIVE=HD: not a drive letter from A to Y; the host root goes on Y:"},
  };
  for (const Case& c : cases) {
    dos::Drives drives(host_directories(), {c.entry, "DOS_DRIVE_C=/tmp"}, "/", "/opt/zdrive");
    ASSERT_EQ(drives.bad_settings().size(), 1u) << c.entry;
    EXPECT_EQ(drives.bad_settings()[0], c.reason);
    EXPECT_FALSE(drives.is_mapped('D'));
    EXPECT_EQ(drives.host_root('Z'), "/opt/zdrive");
    EXPECT_EQ(drives.host_root('Y'), "");  // the host root
  }
}

}  // namespace
