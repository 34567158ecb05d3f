// The store of directories' rare names: a later program settles misses by
// it without reading the directory, never for a directory that changed,
// and never from a record that is broken or not this user's alone.
#include "dos/host/name_store.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "dos/host/directories.h"
#include "dos/host/faulty_host.h"
#include "tests/support/scratch.h"

namespace {

using dos::host::Call;
using dos::host::Directories;
using dos::host::FileInfo;
using dos::host::NameStore;

class NameStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<NameStore> store() { return NameStore::open(*host_, store_dir()); }
  std::string store_dir() const { return scratch_ / "cache/zymlan"; }
  // A program's directory service, keeping names in the store.
  std::unique_ptr<Directories> program() {
    auto out = std::make_unique<Directories>(*host_);
    out->keep_names_in(store());
    return out;
  }
  FileInfo state_of(const std::string& dir) { return *host_->info(dir); }
  int reads() const { return host_->count(Call::list, dir_.path()); }
  // Records are made only of a directory quiet before it was read.
  static void quiet() { std::this_thread::sleep_for(std::chrono::seconds(Directories::kQuietSeconds + 1)); }

  test::ScratchDir scratch_;
  test::ScratchDir dir_;
  std::shared_ptr<dos::host::FaultyHost> host_ = std::make_shared<dos::host::FaultyHost>();
};

TEST_F(NameStoreTest, TheNextProgramSettlesMissesWithoutReadingAndNeverForAChangedDirectory) {
  for (int i = 0; i < 30; ++i) test::write_file(dir_ / ("tool" + std::to_string(i)), "");
  test::write_file(dir_ / "Mixed.Com", "");
  test::write_file(dir_ / "a long host name.exe", "");
  quiet();
  ASSERT_TRUE(program()->listing(dir_.path()).ok());
  ASSERT_EQ(reads(), 1);

  // Another program: misses and plain spellings need no reading; the names
  // that only the listing can place still find their entries.
  std::unique_ptr<Directories> next = program();
  const FileInfo state = state_of(dir_.path());
  for (const char* missing : {"TOOL.COM", "tool.exe", "NOSUCH.BAT", "ZZ~ABCDE.EXE"}) {
    const dos::host::Direct d = next->find_settled(dir_.path(), state, missing);
    EXPECT_TRUE(d.settled && !d.host_name) << missing;
  }
  EXPECT_EQ(next->find_settled(dir_.path(), state, "TOOL7").host_name, "tool7");
  EXPECT_EQ(reads(), 1);
  EXPECT_FALSE(next->find_settled(dir_.path(), state, "MIXED.COM").settled);
  EXPECT_EQ(next->find(dir_.path(), "MIXED.COM"), "Mixed.Com");
  const std::string alias = next->dos_name(dir_.path(), "a long host name.exe");
  EXPECT_EQ(next->find(dir_.path(), alias), "a long host name.exe");

  // A name that arrives changes the directory's stamps: the record says
  // nothing of it, and the directory is read.
  test::write_file(dir_ / "Tool.Com", "");
  std::unique_ptr<Directories> later = program();
  const int before = reads();
  EXPECT_FALSE(later->find_settled(dir_.path(), state_of(dir_.path()), "TOOL.COM").settled);
  EXPECT_EQ(later->find(dir_.path(), "TOOL.COM"), "Tool.Com");
  EXPECT_EQ(reads(), before + 1);
}

TEST_F(NameStoreTest, ABusyDirectoryIsNeverRecorded) {
  test::write_file(dir_ / "Mixed.Com", "");
  ASSERT_TRUE(program()->listing(dir_.path()).ok());
  EXPECT_FALSE(store()->load(state_of(dir_.path())));
  EXPECT_FALSE(program()->find_settled(dir_.path(), state_of(dir_.path()), "OTHER.COM").settled);
}

TEST_F(NameStoreTest, RecordsThatAreBrokenOrNotOursAloneAreNotRead) {
  const FileInfo state = state_of(dir_.path());
  const std::vector<std::string> names = {"AB~12345.EXE", "MIXED.COM"};
  store()->save(state, names);
  ASSERT_EQ(store()->load(state), names);
  const std::string record = test::list_dir(store_dir()).at(0);
  const std::string path = store_dir() + "/" + record;
  const std::string good = test::read_file(path);
  const std::string header = dos::host::name_record_header(state, 2);
  FileInfo other_state = state;
  other_state.modified.nanoseconds += 1;

  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"another state", dos::host::name_record_header(other_state, 2) + "AB~12345.EXE\nMIXED.COM\n"},
      {"cut short", header + "AB~12345.EXE\n"},
      {"cut in a line", header + "AB~12345.EXE\nMIXED"},
      {"not sorted", header + "MIXED.COM\nAB~12345.EXE\n"},
      {"an empty name", header + "AB~12345.EXE\n\n"},
      {"no header", "AB~12345.EXE\nMIXED.COM\n"},
  };
  for (const Case& c : cases) {
    test::write_file(path, c.text);
    EXPECT_FALSE(store()->load(state)) << c.what;
  }

  test::write_file(path, good);
  std::filesystem::permissions(path, std::filesystem::perms(0622));
  EXPECT_FALSE(store()->load(state)) << "others may write it";
  std::filesystem::remove(path);
  test::write_file(scratch_ / "elsewhere", good);
  std::filesystem::create_symlink(scratch_ / "elsewhere", path);
  EXPECT_FALSE(store()->load(state)) << "a link";

  std::filesystem::permissions(store_dir(), std::filesystem::perms(0777));
  EXPECT_EQ(store(), nullptr) << "a store others may write to";
}

TEST_F(NameStoreTest, WhereTheStoreIsKept) {
  struct Case {
    std::vector<std::string> env;
    std::string dir;
  };
  const Case cases[] = {
      {{"HOME=/home/sysop"}, "/home/sysop/.cache/zymlan"},
      {{"HOME=/home/sysop", "XDG_CACHE_HOME=/var/tmp/c"}, "/var/tmp/c/zymlan"},
      {{"HOME=/home/sysop", "CACHE_DIRECTORY=/var/cache/zymlan:/var/cache/other"}, "/var/cache/zymlan"},
      {{"HOME=relative", "XDG_CACHE_HOME=also/relative"}, ""},
      {{"HOME=/"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::host::name_store_directory(c.env), c.dir) << c.dir;
}

}  // namespace
