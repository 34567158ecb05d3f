// The directory service: the DOS names a directory shows, the way back from
// a DOS name to its host entry, and kept listings that never hide a change.
#include "dos/host/directories.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "dos/host/faulty_host.h"
#include "dos/names.h"
#include "tests/support/scratch.h"

namespace {

using dos::host::Call;
using dos::host::Directories;
using dos::host::dos_names_of;
using dos::host::Listing;

using Names = std::vector<std::string>;

// The DOS name of each host name, as a directory of just these shows them.
std::map<std::string, std::string> naming(const Names& hosts) {
  const Names dos = dos_names_of(hosts);
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < hosts.size(); ++i) out[hosts[i]] = dos[i];
  return out;
}

Listing listing_of(const Names& hosts, dos::host::AliasFunction alias = dos::host::alias_of) {
  std::vector<dos::host::DirEntry> entries;
  for (const std::string& h : hosts) entries.push_back({h, dos::host::FileType::regular});
  return Listing(std::move(entries), alias);
}

TEST(DirectoryNamesTest, CaseTwinsEachShowUnderADosNameOfTheirOwn) {
  struct Case { Names hosts; std::map<std::string, std::string> dos; };
  const Case cases[] = {
      // The upper-case spelling keeps the name.
      {{"a.txt", "A.TXT", "A.Txt"}, {{"A.TXT", "A.TXT"}, {"a.txt", "A~OJWWQ.TXT"}, {"A.Txt", "A~XAKKA.TXT"}}},
      // Else the lower-case one.
      {{"A.Txt", "a.txt"}, {{"a.txt", "A.TXT"}, {"A.Txt", "A~XAKKA.TXT"}}},
      // Else the first in byte order.
      {{"a.Txt", "A.Txt"}, {{"A.Txt", "A.TXT"}, {"a.Txt", "A~FKGZE.TXT"}}},
      // Code page 437's case: é and É are twins.
      {{"caf\u00e9", "CAF\u00c9"}, {{"CAF\u00c9", "CAF\x90"}, {"caf\u00e9", "CA~AH4ZT"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(naming(c.hosts), c.dos) << c.hosts[0];
}

TEST(DirectoryNamesTest, AnAliasTwoNamesWouldShareGoesToNeither) {
  // These two hash alike in the first round.
  const std::string first = "long name 8198.txt";
  const std::string second = "long name 16900.txt";
  EXPECT_EQ(naming({first}).at(first), "LO~B02UU.TXT");
  EXPECT_EQ(naming({second}).at(second), "LO~B02UU.TXT");
  const auto both = naming({first, second, "other.txt"});
  EXPECT_EQ(both.at(first), "LO~VF3VR.TXT");
  EXPECT_EQ(both.at(second), "LO~ZHA3R.TXT");
  EXPECT_EQ(both.at("other.txt"), "OTHER.TXT");
  // A file of that very name keeps it: it is its own name.
  const auto taken = naming({first, "LO~B02UU.TXT"});
  EXPECT_EQ(taken.at("LO~B02UU.TXT"), "LO~B02UU.TXT");
  EXPECT_EQ(taken.at(first), "LO~VF3VR.TXT");
}

TEST(DirectoryNamesTest, ANamesAliasDependsOnNothingElseInTheDirectory) {
  const Names pool = {"a very long upload name.zip", "README", "caf\u00e9.txt", "archive.tar.gz", "a b.txt",
                      "nul", ".profile", "x+y", "\u65e5\u672c.txt", "notes.text", "LONGFILENAME.TXT"};
  std::map<std::string, std::string> alone;
  for (const std::string& h : pool) alone[h] = naming({h}).at(h);
  std::mt19937 random(18);
  for (int round = 0; round < 200; ++round) {
    Names some;
    for (const std::string& h : pool)
      if (random() % 2) some.push_back(h);
    std::shuffle(some.begin(), some.end(), random);
    for (const auto& [host, dos] : naming(some)) EXPECT_EQ(dos, alone.at(host)) << host;
  }
}

TEST(DirectoryNamesTest, TenThousandLongNamesAllHaveUniqueValidNames) {
  Names hosts;
  for (int i = 0; i < 10000; ++i) hosts.push_back("a long upload name number " + std::to_string(i) + ".zip");
  const Names dos = dos_names_of(hosts);
  const std::set<std::string> unique(dos.begin(), dos.end());
  EXPECT_EQ(unique.size(), hosts.size());
  for (const std::string& d : dos) {
    EXPECT_EQ(dos::host::own_dos_name(d), d);
    EXPECT_NE(d.find('~'), std::string::npos);
  }
}

TEST(DirectoryNamesTest, ADosNameReachesTheEntryShownUnderIt) {
  Listing listing = listing_of({"a.txt", "A.TXT", "A.Txt", "caf\u00e9.txt", "a very long upload name.zip",
                                "foo~1.txt", "LONGFILE.TXT", "longfilename.txt"});
  struct Case { std::string dos; std::string host; };
  const Case cases[] = {
      {"A.TXT", "A.TXT"},
      {"a.txt", "A.TXT"},  // any case of a DOS name is that name
      {"A~OJWWQ.TXT", "a.txt"},
      {"a~xakka.txt", "A.Txt"},
      {"CAF\x90.TXT", "caf\u00e9.txt"},  // code page 437 in either case
      {"caf\x82.txt", "caf\u00e9.txt"},
      {"AV~9SQ5Z.ZIP", "a very long upload name.zip"},
      {"A VERY LONG UPLOAD NAME.ZIP", "a very long upload name.zip"},  // a host name given whole
      {"FOO~1.TXT", "foo~1.txt"},  // a "~" typed by hand is no alias
      {"LONGFILENAME.TXT", "longfilename.txt"},
      {"LONGFILENAMES.TXT", "LONGFILE.TXT"},  // cut to 8.3 as DOS cuts it
  };
  for (const Case& c : cases) {
    const Listing::Entry* e = listing.find(c.dos);
    ASSERT_NE(e, nullptr) << c.dos;
    EXPECT_EQ(e->host_name, c.host) << c.dos;
  }
  for (const char* none : {"FOO~2.TXT", "AV~9SQ5Z.TXT", "B.TXT", "A~OJWWQ"}) EXPECT_EQ(listing.find(none), nullptr) << none;
}

// An alias function with four names in all: collisions, passed-over names
// and entries left without a name come up at every step.
std::string tiny_alias(std::string_view host, uint32_t round) {
  return "T~" + std::to_string((dos::host::fnv1a(host) + round) % 4);
}

std::set<std::pair<std::string, std::string>> pairs_of(Listing& listing) {
  std::set<std::pair<std::string, std::string>> out;
  for (const Listing::Entry& e : listing.entries()) out.emplace(e.host_name, e.dos_name);
  return out;
}

TEST(DirectoryNamesTest, NamesKeptInStepAreThoseOfAFreshListing) {
  const Names pool = {"a.txt", "A.TXT", "A.Txt", "T~1", "T~2", "long one", "long two", "long three",
                      "long four", "long five", "B.TXT", "b.txt", "x y", "readme"};
  for (dos::host::AliasFunction alias : {&tiny_alias, &dos::host::alias_of}) {
    std::mt19937 random(23);
    Listing kept({}, alias);
    std::set<std::string> present;
    for (int step = 0; step < 3000; ++step) {
      const std::string& name = pool[random() % pool.size()];
      if (random() % 2) {
        kept.arrived(name, false);
        present.insert(name);
      } else {
        kept.left(name);
        present.erase(name);
      }
      Listing fresh = listing_of(Names(present.begin(), present.end()), alias);
      ASSERT_EQ(pairs_of(kept), pairs_of(fresh)) << "step " << step << " " << name;
      for (const Listing::Entry& e : fresh.entries()) ASSERT_NE(kept.entry_of(e.host_name), nullptr) << e.host_name;
      // The kept matches of a search too.
      for (const char* pattern : {"A*.*", "*.TXT", "T~?"}) {
        const std::string wanted = dos::name_template(pattern);
        auto matched = [&](Listing& l) {
          std::set<std::string> out;
          for (size_t i : l.matching(wanted, false, false)) out.insert(l.entries()[i].host_name);
          return out;
        };
        ASSERT_EQ(matched(kept), matched(fresh)) << "step " << step << " " << pattern;
      }
    }
  }
}

// Directories over a scratch directory, the host able to refuse watches.
class DirectoriesTest : public ::testing::TestWithParam<bool> {
 protected:
  DirectoriesTest() {
    if (!watched()) host_->fail({.call = Call::watch, .path = {}, .nth = 0, .error = ENOSPC});
  }
  bool watched() const { return GetParam(); }
  std::optional<std::string> find(const std::string& name) { return directories_.find(dir_.path(), name); }
  // Without a watch a listing is kept only once the directory has been
  // quiet a moment.
  void quiet() {
    if (!watched()) std::this_thread::sleep_for(std::chrono::seconds(Directories::kQuietSeconds + 1));
  }
  int reads() const { return host_->count(Call::list, dir_.path()); }

  test::ScratchDir dir_;
  std::shared_ptr<dos::host::FaultyHost> host_ = std::make_shared<dos::host::FaultyHost>();
  Directories directories_{*host_, true};
};

TEST_P(DirectoriesTest, TheKeptListingNeverHidesAChange) {
  test::write_file(dir_ / "File.Zip", "x");
  EXPECT_EQ(find("FILE.ZIP"), "File.Zip");
  // Created, in a case only the listing finds.
  test::write_file(dir_ / "New.Txt", "x");
  EXPECT_EQ(find("NEW.TXT"), "New.Txt");
  // Renamed in.
  std::filesystem::rename(dir_ / "New.Txt", dir_ / "Moved.Txt");
  EXPECT_EQ(find("NEW.TXT"), std::nullopt);
  EXPECT_EQ(find("MOVED.TXT"), "Moved.Txt");
  // Deleted, and made again in another case.
  std::filesystem::remove(dir_ / "File.Zip");
  EXPECT_EQ(find("FILE.ZIP"), std::nullopt);
  test::write_file(dir_ / "fILE.zIP", "y");
  EXPECT_EQ(find("FILE.ZIP"), "fILE.zIP");
  // A twin that comes before it takes the name; the other gets an alias.
  test::write_file(dir_ / "File.Zip", "z");
  EXPECT_EQ(find("FILE.ZIP"), "File.Zip");
  EXPECT_EQ(find("FI~JOWPQ.ZIP"), "fILE.zIP");
  EXPECT_EQ(directories_.dos_name(dir_.path(), "fILE.zIP"), "FI~JOWPQ.ZIP");
}

TEST_P(DirectoriesTest, MissesInAQuietDirectoryReadItOnce) {
  for (int i = 0; i < 50; ++i) test::write_file(dir_ / ("file" + std::to_string(i) + ".txt"), "");
  quiet();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(find("LAN" + std::to_string(i) + ".REQ"), std::nullopt);
  EXPECT_EQ(reads(), 1);
  // Names spelt as the host has them in upper or lower case, and names
  // without two letters of two cases, never need it.
  test::ScratchDir other;
  test::write_file(other / "lan05.req", "");
  test::write_file(other / "LAN06.REQ", "");
  for (const char* name : {"LAN05.REQ", "lan06.req", "12345.$$2", "A.1"})
    EXPECT_TRUE(dos::host::find_direct(*host_, other.path(), name).settled) << name;
  EXPECT_EQ(host_->count(Call::list, other.path()), 0);
}

TEST_P(DirectoriesTest, ABusyDirectoryIsReadOncePerChangeOrOnceWhileWatched) {
  for (int i = 0; i < 50; ++i) test::write_file(dir_ / ("file" + std::to_string(i) + ".txt"), "");
  // A request's names: made, renamed, looked up where they are missing.
  for (int i = 0; i < 10; ++i) {
    test::write_file(dir_ / ("LAN" + std::to_string(i) + ".$$3"), "");
    EXPECT_EQ(find("LAN" + std::to_string(i) + ".RSP"), std::nullopt);
    EXPECT_EQ(find("LAN" + std::to_string(i) + ".ACK"), std::nullopt);
    std::filesystem::rename(dir_ / ("LAN" + std::to_string(i) + ".$$3"), dir_ / ("Lan" + std::to_string(i) + ".Rsp"));
    EXPECT_EQ(find("LAN" + std::to_string(i) + ".RSP"), "Lan" + std::to_string(i) + ".Rsp");
  }
  // Watched, the directory is read once; else again whenever it changed,
  // as it has not been quiet.
  if (watched()) {
    EXPECT_EQ(reads(), 1);
  } else {
    EXPECT_GE(reads(), 20);
  }
}

TEST_P(DirectoriesTest, AListingOfTheSameDirectoryByAnotherNameIsShared) {
  test::write_file(dir_ / "Prog.Exe", "");
  std::filesystem::create_directory_symlink(dir_.path(), dir_ / "link");
  quiet();
  EXPECT_EQ(directories_.find(dir_.path(), "PROG.EXE"), "Prog.Exe");
  EXPECT_EQ(directories_.find(dir_ / "link", "PROG.EXE"), "Prog.Exe");
  EXPECT_EQ(reads() - host_->count(Call::list, dir_ / "link"), 1);
  EXPECT_EQ(host_->count(Call::list, dir_ / "link"), 0);
}

TEST_P(DirectoriesTest, ADirectoryInUseStaysKeptWhileManyOthersAreRead) {
  test::write_file(dir_ / "Lan05.Req", "");
  std::vector<test::ScratchDir> others(2 * Directories::kKept);
  quiet();
  for (test::ScratchDir& other : others) {
    EXPECT_EQ(find("LAN05.REQ"), "Lan05.Req");
    EXPECT_EQ(directories_.find(other.path(), "MISSING.TXT"), std::nullopt);
  }
  EXPECT_EQ(reads(), 1);
}

TEST_P(DirectoriesTest, ARestartShowsTheSameNames) {
  const Names hosts = {"a.txt", "A.Txt", "long name 8198.txt", "long name 16900.txt", "a very long upload name.zip",
                       "caf\u00e9.txt", "nul"};
  for (const std::string& h : hosts) test::write_file(dir_ / h, "");
  std::map<std::string, std::string> first;
  for (const std::string& h : hosts) first[h] = directories_.dos_name(dir_.path(), h);
  // Another machine, with files come and gone in between.
  test::write_file(dir_ / "new arrival.txt", "");
  std::filesystem::remove(dir_ / "new arrival.txt");
  Directories again(*host_, true);
  for (const std::string& h : hosts) EXPECT_EQ(again.dos_name(dir_.path(), h), first[h]) << h;
  EXPECT_EQ(first["long name 8198.txt"], "LO~VF3VR.TXT");
  EXPECT_EQ(first["a.txt"], "A.TXT");
}

INSTANTIATE_TEST_SUITE_P(WatchedOrByStamps, DirectoriesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Watched" : "ByStamps"; });

TEST(DirectoriesWatchTest, AnOverflowingQueueReadsTheDirectoryAgain) {
  test::ScratchDir dir;
  auto host = std::make_shared<dos::host::FaultyHost>();
  Directories directories(*host, true);
  EXPECT_EQ(directories.find(dir.path(), "MIXED.TXT"), std::nullopt);
  // More events than the host's queue holds (16384 by default).
  for (int i = 0; i < 20000; ++i) test::write_file(dir / ("burst" + std::to_string(i) + ".txt"), "");
  test::write_file(dir / "Mixed.Txt", "");
  EXPECT_EQ(directories.find(dir.path(), "MIXED.TXT"), "Mixed.Txt");
  dos::host::Outcome<Listing*> listing = directories.listing(dir.path());
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ((*listing)->entries().size(), 20003u);
  EXPECT_EQ(host->count(Call::list, dir.path()), 2);
}

TEST(DirectoriesWatchTest, UnreadableEventsReadTheDirectoryAgain) {
  test::ScratchDir dir;
  auto host = std::make_shared<dos::host::FaultyHost>();
  Directories directories(*host, true);
  EXPECT_EQ(directories.find(dir.path(), "Late.Txt"), std::nullopt);
  test::write_file(dir / "Late.Txt", "");
  host->fail({.call = Call::watch, .path = {}, .nth = 1});
  EXPECT_EQ(directories.find(dir.path(), "LATE.TXT"), "Late.Txt");
}

}  // namespace
