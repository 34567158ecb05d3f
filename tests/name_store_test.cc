// The store of directories' DOS names: a later program finds names by it
// without reading the directory, never for a directory that changed, and
// never from a record that is broken or not this user's alone.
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

TEST_F(NameStoreTest, TheNextProgramFindsNamesWithoutLookingAndNeverForAChangedDirectory) {
  for (int i = 0; i < 30; ++i) test::write_file(dir_ / ("tool" + std::to_string(i)), "");
  test::write_file(dir_ / "Mixed.Com", "");
  test::write_file(dir_ / "UPPER.EXE", "");
  test::write_file(dir_ / "a long host name.exe", "");
  quiet();
  const std::string alias = program()->dos_name(dir_.path(), "a long host name.exe");
  ASSERT_EQ(reads(), 1);

  // Another program finds every name by the record: no reading, and no
  // look at any entry.
  std::unique_ptr<Directories> next = program();
  const FileInfo state = state_of(dir_.path());
  const int looks = host_->count(Call::info, dir_.path() + "/");
  struct Case {
    std::string dos;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"TOOL.COM", std::nullopt}, {"tool.exe", std::nullopt},       {"NOSUCH.BAT", std::nullopt},
      {"ZZ~ABCDE.EXE", std::nullopt}, {"TOOL7", "tool7"},           {"MIXED.COM", "Mixed.Com"},
      {"upper.exe", "UPPER.EXE"},   {alias, "a long host name.exe"},
  };
  for (const Case& c : cases) {
    const dos::host::Direct d = next->find_settled(dir_.path(), state, c.dos);
    EXPECT_TRUE(d.settled) << c.dos;
    EXPECT_EQ(d.host_name, c.host) << c.dos;
  }
  EXPECT_EQ(host_->count(Call::info, dir_.path() + "/"), looks);
  for (const Case& c : cases) EXPECT_EQ(next->find(dir_.path(), c.dos), c.host) << c.dos;
  // And the way back, from a host name to the DOS name it shows under.
  EXPECT_EQ(next->dos_name(dir_.path(), "a long host name.exe"), alias);
  EXPECT_EQ(next->dos_name(dir_.path(), "Mixed.Com"), "MIXED.COM");
  EXPECT_EQ(reads(), 1);

  // A name that arrives changes the directory's stamps: the record says
  // nothing of it, and the directory is read.
  test::write_file(dir_ / "Tool.Com", "");
  std::unique_ptr<Directories> later = program();
  EXPECT_FALSE(later->find_settled(dir_.path(), state_of(dir_.path()), "TOOL.COM").settled);
  EXPECT_EQ(later->find(dir_.path(), "TOOL.COM"), "Tool.Com");
  EXPECT_EQ(reads(), 2);
}

TEST_F(NameStoreTest, ABusyDirectoryIsNeverRecorded) {
  test::write_file(dir_ / "Mixed.Com", "");
  ASSERT_TRUE(program()->listing(dir_.path()).ok());
  EXPECT_FALSE(store()->load(state_of(dir_.path())));
  EXPECT_FALSE(program()->find_settled(dir_.path(), state_of(dir_.path()), "OTHER.COM").settled);
}

TEST_F(NameStoreTest, RecordsThatAreBrokenOrNotOursAloneAreNotRead) {
  const FileInfo state = state_of(dir_.path());
  std::optional<dos::host::NameRecord> made =
      dos::host::NameRecord::of({{"MIXED.COM", "Mixed.Com"}, {"AB~12345.EXE", "ab long.exe"}, {"TOOL", "tool"}});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->text(), "AB~12345.EXE/ab long.exe\nMIXED.COM/Mixed.Com\nTOOL\n");
  struct Unmade {
    const char* what;
    std::vector<std::pair<std::string, std::string>> names;
  };
  const Unmade unmade[] = {
      {"a line feed in a host name", {{"BAD.TXT", "bad\n.txt"}}},
      {"a name twice", {{"A", "a"}, {"A", "A"}}},
      {"an empty name", {{"A", "a"}, {"", "b"}}},
      {"an empty host name", {{"A", ""}}},
  };
  for (const Unmade& u : unmade) EXPECT_FALSE(dos::host::NameRecord::of(u.names)) << u.what;
  store()->save(state, *made);
  ASSERT_TRUE(store()->load(state));
  EXPECT_EQ(store()->load(state)->text(), made->text());
  const std::string path = store_dir() + "/" + test::list_dir(store_dir()).at(0);
  const std::string good = test::read_file(path);
  // What the store saved, then damaged on disk, in the part summed eight
  // bytes at a time and in the tail.
  std::string body;
  for (char c = 'A'; c <= 'J'; ++c) body += std::string(1, c) + "0000000.COM\n";
  const std::string header = dos::host::name_record_header(state, body);
  auto changed = [&](size_t at, char to) {
    std::string out = body;
    out[at] = to;
    return header + out;
  };
  FileInfo other_state = state;
  other_state.modified.nanoseconds += 1;

  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"another state", dos::host::name_record_header(other_state, body) + body},
      {"cut short", header + body.substr(0, body.size() - 13)},
      {"cut in a line", header + body.substr(0, body.size() - 1)},
      {"a byte changed", changed(3, '1')},
      {"a byte changed in the tail", changed(body.size() - 3, 'X')},
      {"lines swapped", header + body.substr(13, 13) + body.substr(0, 13) + body.substr(26)},
      {"a block zeroed", header + std::string(32, '\0') + body.substr(32)},
      {"grown", header + body + "K0000000.COM\n"},
      {"no header", body},
      {"nothing", ""},
  };
  test::write_file(path, header + body);
  ASSERT_TRUE(store()->load(state));
  EXPECT_EQ(store()->load(state)->find("C0000000.COM"), "c0000000.com");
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

namespace {

// A record answers from its text by halving it: every recorded name is
// found, with its host name, whatever its place, and no name between,
// before or after them, in records of every size up to a few lines and
// of lines of very different lengths.
TEST(NameRecordTest, EveryNameIsFoundAndNoOther) {
  for (int count = 0; count <= 9; ++count) {
    std::vector<std::pair<std::string, std::string>> names;
    for (int i = 0; i < count; ++i) {
      const std::string name = "N" + std::to_string(i * 2) + ".COM";
      // Every third a long host name, so that halving the text lands in
      // lines of every kind.
      names.emplace_back(name, i % 3 == 0 ? "long host name " + std::string(40 * i, 'x') : "n" + std::to_string(i * 2) + ".com");
    }
    std::optional<dos::host::NameRecord> record = dos::host::NameRecord::of(names);
    ASSERT_TRUE(record);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(record->find(names[i].first), names[i].second) << count << " names, " << names[i].first;
      EXPECT_FALSE(record->find("N" + std::to_string(i * 2 + 1) + ".COM")) << count << " names, after " << i;
    }
    EXPECT_FALSE(record->find("A.COM")) << count << " names, before all";
    EXPECT_FALSE(record->find("Z.COM")) << count << " names, after all";
    EXPECT_FALSE(record->find("N")) << count << " names, a prefix of all";
  }
}

}  // namespace
