#include "dos/drives.h"

#include <gtest/gtest.h>

#include "tests/support/scratch.h"

namespace {

class DrivesTest : public ::testing::Test {
 protected:
  DrivesTest() : drives_({"DOS_DRIVE_D=" + dir_.path(), "DOS_DRIVE_Q=" + dir_ / "missing"}, dir_ / "Work", "") {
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

TEST_F(DrivesTest, ExactCaseMatchWinsOverOtherCases) {
  test::write_file(dir_ / "DL/file.zip", "y");
  EXPECT_EQ(drives_.resolve("D:\\DL\\file.zip")->path, dir_ / "DL/file.zip");
  EXPECT_EQ(drives_.resolve("D:\\DL\\File.Zip")->path, dir_ / "DL/File.Zip");
  // Neither exact: the first in name order ("File.Zip" < "file.zip").
  EXPECT_EQ(drives_.resolve("D:\\DL\\FILE.ZIP")->path, dir_ / "DL/File.Zip");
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
  EXPECT_EQ(drives_.to_dos(dir_ / "DL/File.Zip")->text(), "D:\\DL\\File.Zip");
  EXPECT_EQ(drives_.to_dos("/usr/bin")->text(), "C:\\usr\\bin");
  EXPECT_EQ(drives_.to_dos(dir_.path())->text(), "D:\\");
  EXPECT_FALSE(drives_.to_dos("relative").has_value());
}

}  // namespace
