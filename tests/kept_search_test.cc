// The request search over a listing kept from the directory's change
// events: after every kind of change it answers what a fresh read answers,
// each request once, and it is kept only where the events show every
// change.
#include "dos/kept_search.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/host/directories.h"
#include "tests/support/file_services.h"
#include "tests/support/scratch.h"

namespace {

using dos::host::Call;

// The mixed case is deliberate: matching must ignore case on the host's case-sensitive names. R:
// is mapped to the scratch directory, so this is req_.
constexpr const char* kPattern = "R:\\REQ\\Lan*.Req";

// A failed search gives an empty list, just like a search without matches; a test that cares about
// the difference must look at error() itself. A successful search already stands on its first
// match, hence the do-while.
std::vector<std::string> names_of(dos::Result<dos::DirSearch> search) {
  std::vector<std::string> out;
  if (!search.ok()) return out;
  do {
    out.push_back(search->current().name);
  } while (search->next());
  return out;
}

// Two sets of file services look at one host directory: files_ serves the kept search under test,
// fresh_ serves the comparison. The constructor body runs after the members are built, so search_
// is constructed before REQ exists and has to pick the directory up at a later search.
class KeptSearchTest : public ::testing::Test {
 protected:
  KeptSearchTest() { test::make_dir(req_); }

  // The kept search's answer, which must be a fresh read's too: another
  // machine's, whose listings are kept by no watch and whose directory,
  // never quiet here, is read at every search.
  std::vector<std::string> found() {
    std::vector<std::string> kept = names_of(search_.find_first());
    EXPECT_EQ(kept, names_of(fresh_.fs.find_first(kPattern, 0))) << "the kept names went wrong";
    return kept;
  }
  void write(const std::string& name) { test::write_file(req_ + "/" + name, "STATS\r\n"); }
  void remove(const std::string& name) { std::filesystem::remove(req_ + "/" + name); }
  // Counts the directory reads made through files_ alone; the comparison reads in found() go
  // through fresh_ and do not disturb it.
  int listings() const { return files_.host->count(Call::list, req_); }

  // Declaration order matters: req_ and both services need dir_, and search_ needs files_.
  test::ScratchDir dir_;
  std::string req_ = dir_ / "REQ";
  test::FileServices files_{{"DOS_DRIVE_R=" + dir_.path()}, dir_.path(), "", true};
  test::FileServices fresh_{{"DOS_DRIVE_R=" + dir_.path()}, dir_.path(), ""};
  dos::KeptSearch search_{files_.fs, kPattern, 0};
};

using Names = std::vector<std::string>;

TEST_F(KeptSearchTest, EachChangeIsFollowedWithoutReadingTheDirectoryAgain) {
  write("OTHER.TXT");
  EXPECT_EQ(found(), Names{});
  EXPECT_TRUE(search_.kept());

  // Steps are not independent: each starts from the files the one before left, and want is the
  // whole answer after it, not the difference.
  struct Step {
    const char* what;
    std::function<void()> change;
    Names want;
  };
  // On the host lan07.req and Lan07.Req are two files, but they share one DOS name. LAN07.REQ must
  // therefore be listed once while both exist, stay when one goes, and vanish only with the
  // second.
  const Step steps[] = {
      {"created", [&] { write("LAN05.REQ"); }, {"LAN05.REQ"}},
      {"renamed in", [&] {
         write("LAN07.TMP");
         std::filesystem::rename(req_ + "/LAN07.TMP", req_ + "/LAN07.REQ");
       }, {"LAN05.REQ", "LAN07.REQ"}},
      {"acknowledged: renamed away", [&] {
         std::filesystem::rename(req_ + "/LAN05.REQ", req_ + "/LAN05.ACK");
       }, {"LAN07.REQ"}},
      {"deleted", [&] { remove("LAN07.REQ"); }, {}},
      {"re-created in another case", [&] { write("lan07.req"); }, {"LAN07.REQ"}},
      {"its case twin beside it", [&] { write("Lan07.Req"); }, {"LAN07.REQ"}},
      {"one twin deleted", [&] { remove("lan07.req"); }, {"LAN07.REQ"}},
      {"renamed over by another name", [&] {
         // Renaming onto an existing name replaces that file with no delete event for it. If the
         // arrival were counted as a further file, the single delete in the last step would leave
         // LAN07.REQ behind.
         write("LAN09.TMP");
         std::filesystem::rename(req_ + "/LAN09.TMP", req_ + "/Lan07.Req");
       }, {"LAN07.REQ"}},
      {"names that are no requests", [&] {
         // These miss for different reasons: a wrong extension, a nine-character base name that
         // does not fit 8.3, and a long name that does not start with LAN either.
         write("LAN05.RSP");
         write("LAN123456.REQ");
         write("long-name.req");
         // The name matches, but this is a directory, and the search was made with attribute 0,
         // which asks for ordinary files.
         test::make_dir(req_ + "/LAN08.REQ");
       }, {"LAN07.REQ"}},
      {"the last one deleted", [&] { remove("Lan07.Req"); }, {}},
  };
  // Taken after the first search, which had to read the directory; from here on the events alone
  // must do.
  const int before = listings();
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(found(), step.want) << step.what;
    EXPECT_TRUE(search_.kept()) << step.what;
  }
  EXPECT_EQ(listings(), before) << "the kept search read the directory";
}

TEST_F(KeptSearchTest, OnlyNamesThatMayBeRequestsEndAWait) {
  EXPECT_EQ(found(), Names{});
  write("LAN05.RSP");
  write("ZYMLAN05.BSY");
  EXPECT_FALSE(search_.take_changes());
  remove("LAN05.RSP");
  EXPECT_FALSE(search_.take_changes());
  write("lan06.req");
  // Asking for changes takes in the events, so the name has to be remembered: the search that
  // follows must still find it.
  EXPECT_TRUE(search_.take_changes());
  EXPECT_EQ(found(), Names{"LAN06.REQ"});
}

TEST_F(KeptSearchTest, ARequestArrivingWhileTheEventsOverflowIsFoundOnce) {
  write("LAN01.REQ");
  EXPECT_EQ(found(), Names{"LAN01.REQ"});
  const int before = listings();
  // 20,000 files make twice as many events, more than the kernel queues.
  for (int i = 0; i < 20000; ++i) {
    // About 20,000 events are already waiting here, so this file's own event may be among those
    // lost, as may the later removal of LAN01.REQ. Only a new read of the directory can put both
    // right.
    if (i == 10000) write("LAN02.REQ");
    test::write_file(req_ + "/F" + std::to_string(100000 + i), "");
  }
  remove("LAN01.REQ");
  EXPECT_EQ(found(), Names{"LAN02.REQ"});
  EXPECT_TRUE(search_.kept());
  EXPECT_EQ(listings() - before, 1) << "the overflow was not noticed, or the directory read more than once";

  // Kept again from the events that follow.
  const int after = listings();
  write("LAN03.REQ");
  remove("LAN02.REQ");
  EXPECT_EQ(names_of(search_.find_first()), Names{"LAN03.REQ"});
  EXPECT_TRUE(search_.kept());
  EXPECT_EQ(listings(), after);
}

TEST_F(KeptSearchTest, AReplacedDirectoryIsReadAgain) {
  write("LAN01.REQ");
  EXPECT_EQ(found(), Names{"LAN01.REQ"});
  // A watch follows the directory itself, not its path, so after this rename it would report on
  // "old". The search must notice that the path now names another directory.
  std::filesystem::rename(req_, dir_ / "old");
  test::make_dir(req_);
  write("LAN02.REQ");
  EXPECT_EQ(found(), Names{"LAN02.REQ"});
  EXPECT_TRUE(search_.kept());

  std::filesystem::remove_all(req_);
  EXPECT_EQ(names_of(search_.find_first()), Names{});
  // The empty list above could also mean no matches, so the error is checked as well.
  EXPECT_EQ(search_.find_first().error(), dos::Error::path_not_found);
  test::make_dir(req_);
  write("LAN03.REQ");
  EXPECT_EQ(found(), Names{"LAN03.REQ"});
}

// A share whose other machines write without events: every search reads
// the directory, and what they wrote is found.
TEST_F(KeptSearchTest, OnANetworkShareEverySearchIsAFullOne) {
  files_.host->file_system_type = 0x6969;  // NFS
  files_.host->watch_events_dropped = true;
  EXPECT_EQ(found(), Names{});
  EXPECT_FALSE(search_.kept());
  write("LAN05.REQ");
  EXPECT_EQ(found(), Names{"LAN05.REQ"});
  EXPECT_FALSE(search_.kept());
  remove("LAN05.REQ");
  EXPECT_EQ(found(), Names{});
}

TEST_F(KeptSearchTest, WithoutAWatchEverySearchIsAFullOne) {
  // EMFILE is what inotify reports when no more instances may be opened. Losing the watch must
  // cost only speed, so the search still has to find the file written later. A new search is built
  // here because the fixture's own was constructed before the failure was set up.
  files_.host->fail({.call = Call::watch, .path = "", .nth = 0, .error = EMFILE});
  dos::KeptSearch unwatched(files_.fs, kPattern, 0);
  EXPECT_EQ(names_of(unwatched.find_first()), Names{});
  write("LAN05.REQ");
  EXPECT_EQ(names_of(unwatched.find_first()), Names{"LAN05.REQ"});
  EXPECT_FALSE(unwatched.kept());
}

TEST(WatchSeesEveryChangeTest, LocalDisksYesSharesAndUnknownTypesNo) {
  using dos::host::watch_sees_every_change;
  EXPECT_TRUE(watch_sees_every_change(0xEF53));      // ext4
  EXPECT_TRUE(watch_sees_every_change(0x01021994));  // tmpfs
  EXPECT_FALSE(watch_sees_every_change(0x6969));     // NFS
  EXPECT_FALSE(watch_sees_every_change(0xFF534D42)); // CIFS
  EXPECT_FALSE(watch_sees_every_change(0x65735546)); // FUSE
  // An unknown type counts as a share: a wrong yes could miss requests, while a wrong no costs
  // only extra reads.
  EXPECT_FALSE(watch_sees_every_change(0));
}

}  // namespace
