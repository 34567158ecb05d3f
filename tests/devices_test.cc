// The DOS rules on names that every file service keeps: devices in every
// directory, names DOS cannot hold, the read-only built-in drive.
#include <cstdio>

#include <gtest/gtest.h>

#include "dos/file_system.h"
#include "tests/support/file_services.h"
#include "tests/support/host_conditions.h"
#include "tests/support/scratch.h"

namespace {

using dos::Access;
using dos::Device;
using dos::Error;
using dos::OpenMode;
using dos::Share;

constexpr OpenMode kCreate{Access::read_write, Share::deny_none, true, true, false};

std::span<const uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class DevicesTest : public ::testing::Test {
 protected:
  DevicesTest()
      : files_({"DOS_DRIVE_D=" + dir_ / "d"}, dir_ / "d", dir_ / "z") {}
  void SetUp() override {
    test::make_dir(dir_ / "d");
    test::make_dir(dir_ / "d/SUB");
    test::make_dir(dir_ / "z");
    test::write_file(dir_ / "d/A.TXT", "a");
    test::write_file(dir_ / "z/COMMAND.COM", "shell");
  }
  std::vector<std::string> tree() {
    std::vector<std::string> out = test::list_dir(dir_ / "d");
    for (const std::string& n : test::list_dir(dir_ / "d/SUB")) out.push_back("SUB/" + n);
    return out;
  }

  test::ScratchDir dir_;
  test::FileServices files_;
  dos::Drives& drives_ = files_.drives;
  dos::FileSystem& fs_ = files_.fs;
};

TEST_F(DevicesTest, DeviceNamesReachTheDeviceInEveryDirectoryWithAnyExtension) {
  struct Case { const char* name; Device device; };
  const Case cases[] = {
      {"NUL", Device::nul},          {"nul.txt", Device::nul},      {"D:\\SUB\\NUL", Device::nul},
      {"D:SUB/Nul.Zip", Device::nul}, {"NUL:", Device::nul},        {"D:\\SUB\\con.log", Device::con},
      {"PRN", Device::printer},      {"LPT1:", Device::printer},    {"D:\\LPT3.X", Device::printer},
      {"AUX", Device::serial},       {"COM1", Device::serial},      {"com4.dat", Device::serial},
      {"NULL", Device::none},        {"CONX.TXT", Device::none},    {"LPT4", Device::none},
      {"COM5", Device::none},        {"D:\\NUL\\A.TXT", Device::none},
  };
  const std::vector<std::string> before = tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos::device_named(c.name), c.device);
    if (c.device == Device::none) continue;
    for (OpenMode mode : {OpenMode{}, kCreate}) {
      dos::Result<dos::File> f = fs_.open(c.name, mode);
      ASSERT_TRUE(f.ok());
      EXPECT_EQ(f->device(), c.device);
      std::array<uint8_t, 16> buffer{};
      EXPECT_EQ(*f->read(buffer), 0u);  // always at the end
      EXPECT_EQ(*f->length(), 0);
      EXPECT_FALSE(f->host_stamp().ok());
      EXPECT_EQ(f->set_host_stamp({0, 0}), Error::none);
    }
    dos::Result<uint8_t> a = fs_.attributes(c.name);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(*a & dos::attr::directory, 0);
  }
  // No host file of a device's name came into being.
  EXPECT_EQ(tree(), before);
  // The directory must be there, as DOS has it ("IF EXIST DIR\NUL").
  EXPECT_EQ(fs_.open("D:\\NODIR\\NUL", OpenMode{}).error(), Error::path_not_found);
  EXPECT_EQ(fs_.attributes("D:\\NODIR\\NUL").error(), Error::path_not_found);
}

TEST_F(DevicesTest, NulSwallowsConShowsAndPrinterAndSerialLinesFail) {
  dos::Result<dos::File> nul = fs_.create("D:\\SUB\\NUL.TXT");
  EXPECT_EQ(*nul->write(bytes("gone")), 4u);
  for (const char* name : {"PRN", "LPT2", "AUX", "COM3"}) {
    dos::Result<dos::File> f = fs_.create(name);
    EXPECT_EQ(f->write(bytes("x")).error(), Error::write_fault) << name;
  }
  EXPECT_STREQ(dos::error_text(Error::write_fault), "Write fault");
  EXPECT_EQ(dos::runtime_errno(Error::write_fault), Error::access_denied);

  // CON writes to standard output: caught here in a file for the moment.
  std::fflush(stdout);
  const std::string caught = dir_ / "stdout";
  {
    const test::StandardOutputTo to(caught);
    ASSERT_TRUE(to.ok());
    dos::Result<dos::File> con = fs_.open("D:\\SUB\\CON", {Access::write});
    EXPECT_EQ(*con->write(bytes("shown\r\n")), 7u);
  }
  EXPECT_EQ(test::read_file(caught), "shown\r\n");
}

TEST_F(DevicesTest, DevicesAreNeverDeletedRenamedMadeOrListed) {
  // A host file of a device's name, made by another program: the device
  // answers to the name, so the file shows under an alias.
  test::write_file(dir_ / "d/nul", "host");
  EXPECT_EQ(fs_.remove("D:\\NUL"), Error::access_denied);
  EXPECT_EQ(fs_.rename("D:\\A.TXT", "D:\\PRN"), Error::access_denied);
  EXPECT_EQ(fs_.rename("D:\\CON", "D:\\B.TXT"), Error::access_denied);
  EXPECT_EQ(fs_.replace("D:\\A.TXT", "D:\\NUL.TXT"), Error::access_denied);
  EXPECT_EQ(fs_.make_directory("D:\\SUB\\COM1"), Error::access_denied);
  EXPECT_EQ(fs_.make_directory("D:\\SUB\\NUL\\"), Error::access_denied);
  EXPECT_EQ(fs_.create_temporary("D:\\NUL.$$2").error(), Error::access_denied);
  EXPECT_EQ(fs_.write_whole("D:\\CON.DAT", bytes("x")), Error::access_denied);
  EXPECT_FALSE(fs_.same_file("D:\\NUL", "D:\\nul"));
  dos::Result<dos::DirSearch> s = fs_.find_first("D:\\*.*", 0);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->current().name, "A.TXT");
  ASSERT_TRUE(s->next());
  EXPECT_EQ(s->current().name, "NU~4GHR4");
  EXPECT_FALSE(s->next());
  EXPECT_EQ(test::read_file(dir_ / "d/nul"), "host");
  dos::Result<dos::File> aliased = fs_.open("D:\\NU~4GHR4", OpenMode{});
  ASSERT_TRUE(aliased.ok());
  uint8_t got[8] = {};
  EXPECT_EQ(*aliased->read(got), 4u);
}

TEST_F(DevicesTest, NewNamesMustBeNamesDosCanHold) {
  const std::vector<std::string> before = tree();
  for (const char* name : {"D:\\*.TXT", "D:\\SUB\\A?.TXT", "D:\\NEW.T*", "D:\\A\"B", "D:\\A+B", "D:\\A,B",
                           "D:\\A;B", "D:\\A=B", "D:\\A[B", "D:\\A]B", "D:\\A<B", "D:\\A>B", "D:\\A|B",
                           "D:\\A\x01" "B", "D:\\A\x7F" "B", "D:\\SUB\\A:B", "D:\\A B.TXT", "D:\\A.B.C",
                           "D:\\.PROFILE", "D:\\A\xFF" "B"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dos::new_name_error(name), Error::path_not_found);
    EXPECT_EQ(fs_.create(name).error(), Error::path_not_found);
    EXPECT_EQ(fs_.rename("D:\\A.TXT", name), Error::path_not_found);
    EXPECT_EQ(fs_.replace("D:\\A.TXT", name), Error::path_not_found);
    EXPECT_EQ(fs_.make_directory(name), Error::path_not_found);
    EXPECT_EQ(fs_.create_temporary(name).error(), Error::path_not_found);
    EXPECT_EQ(fs_.write_whole(name, bytes("x")), Error::path_not_found);
  }
  EXPECT_EQ(tree(), before);
  // A long name is cut to 8.3 as DOS cuts it; a file the host named oddly
  // is opened as it is.
  EXPECT_TRUE(fs_.create("D:\\long-name.request").ok());
  EXPECT_TRUE(test::exists(dir_ / "d/long-nam.req"));
  EXPECT_EQ(fs_.make_directory("D:\\SUB\\NEW\\"), Error::none);
  EXPECT_EQ(fs_.make_directory("D:\\SUB\\LONGDIRECTORY"), Error::none);
  EXPECT_TRUE(test::exists(dir_ / "d/SUB/LONGDIRE"));
  test::write_file(dir_ / "d/a+b", "host");
  EXPECT_TRUE(fs_.open("D:\\A+B", {Access::write, Share::deny_none, true, true}).ok());
  EXPECT_EQ(test::read_file(dir_ / "d/a+b"), "");
}

TEST_F(DevicesTest, TheBuiltinDriveIsNeverWritten) {
  EXPECT_TRUE(fs_.open("Z:\\COMMAND.COM", OpenMode{}).ok());
  EXPECT_EQ(fs_.remove("Z:\\COMMAND.COM"), Error::access_denied);
  EXPECT_EQ(fs_.rename("Z:\\COMMAND.COM", "Z:\\OLD.COM"), Error::access_denied);
  EXPECT_EQ(fs_.rename("Z:\\COMMAND.COM", "D:\\OLD.COM"), Error::access_denied);
  EXPECT_EQ(fs_.replace("D:\\A.TXT", "Z:\\COMMAND.COM"), Error::access_denied);
  EXPECT_EQ(fs_.open("Z:\\COMMAND.COM", {Access::write}).error(), Error::access_denied);
  EXPECT_EQ(fs_.create("Z:\\COMMAND.COM").error(), Error::access_denied);
  EXPECT_EQ(fs_.create("Z:\\NEW.TXT").error(), Error::access_denied);
  EXPECT_EQ(fs_.set_attributes("Z:\\COMMAND.COM", 0), Error::access_denied);
  EXPECT_EQ(fs_.make_directory("Z:\\DIR"), Error::access_denied);
  EXPECT_EQ(fs_.create_temporary("Z:\\COMMAND.$$2").error(), Error::access_denied);
  EXPECT_EQ(fs_.write_whole("Z:\\COMMAND.COM", bytes("x")), Error::access_denied);
  EXPECT_EQ(test::list_dir(dir_ / "z"), std::vector<std::string>{"COMMAND.COM"});
  EXPECT_EQ(test::read_file(dir_ / "z/COMMAND.COM"), "shell");
  // The same host directory under another letter is an ordinary drive.
  drives_.map('Y', dir_ / "z");
  EXPECT_EQ(fs_.create("Y:\\NEW.TXT").error(), Error::none);
}

}  // namespace
