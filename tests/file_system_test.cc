/*
 * Runs dos::FileSystem against a real host directory mounted as drive D:. A test usually builds
 * its files on the host side with the test:: helpers, acts through DOS paths on fs_, and then
 * checks either the DOS result or what the host directory now holds. Every test gets its own
 * fixture and so its own directory, while injected faults are set through faults_, which reaches
 * the host layer below the same fs_. The second suite reuses the fixture for the mapping between
 * host names and DOS names.
 */
#include "dos/file_system.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <array>

#include <gtest/gtest.h>

#include "tests/support/file_services.h"
#include "tests/support/host_conditions.h"
#include "tests/support/scratch.h"

namespace {

using dos::Access;
using dos::Error;
using dos::OpenMode;
using dos::Share;

class FileSystemTest : public ::testing::Test {
 protected:
  // The directory's path is read here to build files_, so dir_ has to be constructed first.
  FileSystemTest() : files_({"DOS_DRIVE_D=" + dir_.path()}, dir_.path(), "") {}

  // A failed search gives an empty list, just like one without matches, so tests that care about
  // the error call find_first themselves. A successful search already stands on its first match,
  // hence the do loop: current() is read before next() is asked for more.
  std::vector<std::string> names(const std::string& pattern, uint8_t attributes = 0) {
    std::vector<std::string> out;
    dos::Result<dos::DirSearch> s = fs_.find_first(pattern, attributes);
    if (!s.ok()) return out;
    do out.push_back(s->current().name);
    while (s->next());
    return out;
  }

  // Members are built in this order and destroyed in reverse: the directory exists before files_
  // takes its path and outlives it, and the two references below bind into files_, so they must
  // follow it.
  test::ScratchDir dir_;
  test::FileServices files_;
  dos::FileSystem& fs_ = files_.fs;
  dos::host::FaultyHost& faults_ = *files_.host;
};

TEST_F(FileSystemTest, WildcardsMatchAsDosMatches) {
  for (const char* n : {"LAN.REQ", "lan05.req", "LAN7.REQ", "LANX.RSP", "README", "long-name.request", "ZYMLAN05.BSY"})
    test::write_file(dir_ / n, "");
  // This directory fits LAN*.REQ as well, so only the attribute mask decides whether it is listed.
  test::make_dir(dir_ / "LAN99.REQ");
  using V = std::vector<std::string>;
  // The host's lan05.req is expected in upper case, and the matches in sorted order.
  EXPECT_EQ(names("D:\\LAN*.REQ"), (V{"LAN.REQ", "LAN05.REQ", "LAN7.REQ"}));
  EXPECT_EQ(names("D:\\Lan*.Req", dos::attr::directory), (V{"LAN.REQ", "LAN05.REQ", "LAN7.REQ", "LAN99.REQ"}));
  // A pattern without a dot asks for an empty extension, so "*" finds README alone, while "*.*"
  // below finds all seven files and leaves out the directory.
  EXPECT_EQ(names("D:\\*"), (V{"README"}));
  EXPECT_EQ(names("D:\\*.*").size(), 7u);
  EXPECT_EQ(names("D:\\LO*.*"), (V{"LO~0PKJE.REQ"}));  // the long name under its alias
  // A "?" at the end of the name part matches one character or none: LAN and LAN7 fit, LAN05 has
  // one character too many.
  EXPECT_EQ(names("D:\\LAN?.*"), (V{"LAN.REQ", "LAN7.REQ", "LANX.RSP"}));
  EXPECT_EQ(names("D:\\LAN*X.REQ"), (V{"LAN.REQ", "LAN05.REQ", "LAN7.REQ"}));  // after * is ignored
  // A directory without a match and a directory that does not exist are different errors.
  EXPECT_EQ(fs_.find_first("D:\\*.ACK", 0).error(), Error::file_not_found);
  EXPECT_EQ(fs_.find_first("D:\\NODIR\\*.*", 0).error(), Error::path_not_found);
  // Reachable by its alias and by its whole name.
  EXPECT_TRUE(fs_.open("D:\\LO~0PKJE.REQ", OpenMode{}).ok());
  EXPECT_TRUE(fs_.open("D:\\long-name.request", OpenMode{}).ok());
}

TEST_F(FileSystemTest, SearchIsASnapshotAndSeesNewFilesAtOnce) {
  test::write_file(dir_ / "A.REQ", "");
  dos::Result<dos::DirSearch> s = fs_.find_first("D:\\*.REQ", 0);
  ASSERT_TRUE(s.ok());
  // Written while the search is open: s must end after A.REQ, and only the new search below finds
  // both files.
  test::write_file(dir_ / "B.REQ", "");
  EXPECT_FALSE(s->next());
  EXPECT_EQ(names("D:\\*.REQ").size(), 2u);
}

TEST_F(FileSystemTest, DenyWriteKeepsOtherWritersOut) {
  // ZYM.LOG does not exist yet, so this mode must also let the open create it.
  OpenMode log{Access::write, Share::deny_write, true, false, true};
  dos::Result<dos::File> first = fs_.open("D:\\ZYM.LOG", log);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(fs_.open("D:\\ZYM.LOG", log).error(), Error::access_denied);
  // Asking for deny_none does not help the second writer, because the first holder's deny_write
  // decides. A reader gets in, since only writing is denied.
  EXPECT_EQ(fs_.open("D:\\ZYM.LOG", OpenMode{Access::write, Share::deny_none}).error(), Error::access_denied);
  EXPECT_TRUE(fs_.open("D:\\ZYM.LOG", OpenMode{Access::read, Share::deny_none}).ok());
  // Closing the holder ends the denial, so the very mode refused above now succeeds.
  first->close();
  EXPECT_TRUE(fs_.open("D:\\ZYM.LOG", log).ok());
}

TEST_F(FileSystemTest, RefusedTruncatingOpenLeavesTheHoldersFile) {
  test::write_file(dir_ / "HELD.DAT", "keep");
  dos::Result<dos::File> held = fs_.open("D:\\HELD.DAT", OpenMode{Access::write, Share::deny_write});
  ASSERT_TRUE(held.ok());
  // The refusal has to come before anything is truncated; otherwise the error would be right but
  // "keep" would be gone.
  EXPECT_EQ(fs_.create("D:\\HELD.DAT").error(), Error::access_denied);
  EXPECT_EQ(test::read_file(dir_ / "HELD.DAT"), "keep");
}

TEST_F(FileSystemTest, RenameNeverReplacesButReplaceDoes) {
  test::write_file(dir_ / "NEW.TMP", "new");
  test::write_file(dir_ / "OLD.DAT", "old");
  // An existing target is reported as access_denied, a missing source as file_not_found.
  EXPECT_EQ(fs_.rename("D:\\NEW.TMP", "D:\\OLD.DAT"), Error::access_denied);
  EXPECT_EQ(fs_.rename("D:\\NONE.TMP", "D:\\X.DAT"), Error::file_not_found);
  // The lower-case DOS names must reach the upper-case host files, and the source name disappears
  // with the replacement.
  EXPECT_EQ(fs_.replace("D:\\new.tmp", "D:\\old.dat"), Error::none);
  EXPECT_EQ(test::read_file(dir_ / "OLD.DAT"), "new");
  EXPECT_FALSE(test::exists(dir_ / "NEW.TMP"));

  test::write_file(dir_ / "NEW.TMP", "newer");
  // Read-only protects the target from both replace and remove, although replace overwrote the
  // same file a moment ago.
  ASSERT_EQ(fs_.set_attributes("D:\\OLD.DAT", dos::attr::read_only), Error::none);
  EXPECT_EQ(fs_.replace("D:\\NEW.TMP", "D:\\OLD.DAT"), Error::access_denied);
  EXPECT_EQ(test::read_file(dir_ / "OLD.DAT"), "new");
  EXPECT_EQ(fs_.remove("D:\\OLD.DAT"), Error::access_denied);
  // Succeeds only if the refused replace left its source in place.
  EXPECT_EQ(fs_.rename("D:\\NEW.TMP", "D:\\NEW2.TMP"), Error::none);
}

// Names that are neither files nor directories: a FIFO, a socket and, when
// the test may make one, a device node.
std::vector<std::string> make_special_files(const test::ScratchDir& dir) {
  // Holds only the names that could really be made, so callers must not count on all three.
  std::vector<std::string> made;
  if (test::make_fifo(dir / "FIFO.DAT")) made.push_back("FIFO.DAT");
  if (test::make_socket(dir / "SOCK.DAT")) made.push_back("SOCK.DAT");
  if (test::make_null_device(dir / "NULL.DAT")) made.push_back("NULL.DAT");
  return made;
}

TEST_F(FileSystemTest, OnlyRegularFilesAreReplacedOrOpenedAsSuch) {
  const std::vector<std::string> special = make_special_files(dir_);
  // The FIFO and the socket are required; the device node is a bonus.
  ASSERT_GE(special.size(), 2u);
  const OpenMode regular_only{.access = Access::read, .regular_only = true};
  for (const std::string& name : special) {
    SCOPED_TRACE(name);
    test::write_file(dir_ / "NEW.TMP", "new");
    EXPECT_EQ(fs_.replace("D:\\NEW.TMP", "D:\\" + name), Error::access_denied);
    // symlink_status looks at the name without opening it, so a FIFO cannot block here, and a
    // wrongly replaced node would show up as a regular file.
    const std::filesystem::file_status st = std::filesystem::symlink_status(dir_ / name);
    ASSERT_TRUE(std::filesystem::exists(st));
    EXPECT_FALSE(std::filesystem::is_regular_file(st));
    EXPECT_EQ(test::read_file(dir_ / "NEW.TMP"), "new");
    // Refused at once: a FIFO without a writer would block a plain open.
    EXPECT_EQ(fs_.open("D:\\" + name, regular_only).error(), Error::access_denied);
    EXPECT_EQ(*fs_.kind("D:\\" + name), dos::FileKind::other);
  }
  EXPECT_EQ(*fs_.kind("D:\\NEW.TMP"), dos::FileKind::regular);
  EXPECT_TRUE(fs_.open("D:\\NEW.TMP", regular_only).ok());
}

TEST_F(FileSystemTest, TemporaryHasNoNameUntilLinkedAndReplacesALeftOver) {
  test::write_file(dir_ / "COPY.$$2", "left over");
  dos::Result<dos::TempFile> temp = fs_.create_temporary("D:\\copy.$$2");
  ASSERT_TRUE(temp.ok());
  EXPECT_FALSE(temp->named);  // the scratch directory's file system has unnamed files
  const uint8_t data[3] = {'n', 'e', 'w'};
  ASSERT_EQ(*temp->file.write(data), 3u);
  // The listing holds only the old file although three bytes are already written, so the temporary
  // is invisible until it is linked.
  EXPECT_EQ(test::list_dir(dir_.path()), std::vector<std::string>{"COPY.$$2"});
  EXPECT_EQ(test::read_file(dir_ / "COPY.$$2"), "left over");
  ASSERT_EQ(fs_.link_temporary(*temp), Error::none);
  EXPECT_EQ(test::read_file(dir_ / "COPY.$$2"), "new");

  // Dropped without a name, it leaves nothing.
  { ASSERT_TRUE(fs_.create_temporary("D:\\GONE.$$2").ok()); }
  EXPECT_EQ(test::list_dir(dir_.path()), std::vector<std::string>{"COPY.$$2"});
  // A read-only file of the name is not taken away.
  dos::Result<dos::TempFile> again = fs_.create_temporary("D:\\COPY.$$2");
  ASSERT_TRUE(again.ok());
  // The file turns read-only only after the temporary was created, so the refusal must come from
  // link_temporary checking the target at that moment.
  std::filesystem::permissions(dir_ / "COPY.$$2", std::filesystem::perms{0444});
  EXPECT_EQ(fs_.link_temporary(*again), Error::access_denied);
  EXPECT_EQ(test::read_file(dir_ / "COPY.$$2"), "new");
}

TEST_F(FileSystemTest, DeleteAndOpenErrors) {
  test::make_dir(dir_ / "SUB");
  EXPECT_EQ(fs_.remove("D:\\SUB"), Error::access_denied);
  // A missing file in an existing directory is file_not_found; a missing directory on the way is
  // path_not_found, also for an open that asks to write.
  EXPECT_EQ(fs_.remove("D:\\GONE.TXT"), Error::file_not_found);
  EXPECT_EQ(fs_.remove("D:\\NODIR\\GONE.TXT"), Error::path_not_found);
  EXPECT_EQ(fs_.open("D:\\SUB", OpenMode{}).error(), Error::access_denied);
  EXPECT_EQ(fs_.open("D:\\NODIR\\X", OpenMode{Access::write, Share::deny_none, true}).error(), Error::path_not_found);
  // Without write permission on SUB nothing can be made inside it. The last check differs: there
  // SUB itself already exists.
  std::filesystem::permissions(dir_ / "SUB", std::filesystem::perms{0555});
  EXPECT_EQ(fs_.create("D:\\SUB\\X.TXT").error(), Error::access_denied);
  EXPECT_EQ(fs_.make_directory("D:\\SUB\\X"), Error::access_denied);
  EXPECT_EQ(fs_.make_directory("D:\\SUB"), Error::access_denied);
}

TEST_F(FileSystemTest, AttributesAndStamps) {
  test::make_dir(dir_ / "SUB");
  test::write_file(dir_ / "F.TXT", "abc");
  EXPECT_EQ(*fs_.attributes("D:\\SUB"), dos::attr::directory);
  EXPECT_EQ(*fs_.attributes("D:\\F.TXT"), dos::attr::archive);
  // The root has to answer too, although it has no name of its own in a parent directory.
  EXPECT_EQ(*fs_.attributes("D:\\"), dos::attr::directory);

  dos::Result<dos::File> f = fs_.open("D:\\F.TXT", OpenMode{Access::read_write});
  ASSERT_TRUE(f.ok());
  // The host stamp keeps the nanoseconds. DOS time counts in steps of two seconds, so an odd value
  // such as 1'700'000'001 could not come back unchanged below.
  ASSERT_EQ(f->set_host_stamp({1'700'000'000, 123'456'789}), Error::none);
  EXPECT_EQ(f->host_stamp()->nanoseconds, 123'456'789);
  dos::DosStamp s = *f->dos_stamp();
  EXPECT_EQ(dos::host_seconds_of(*files_.host, s), 1'700'000'000);  // an even second survives the DOS words
}

TEST_F(FileSystemTest, SameFileThroughAnyNameOrLink) {
  test::make_dir(dir_ / "DL");
  test::write_file(dir_ / "DL/A.ZIP", "a");
  test::write_file(dir_ / "DL/B.ZIP", "a");
  // One file under two names in two directories. B.ZIP has the same content but is another file,
  // so identity must be compared, not bytes.
  std::filesystem::create_hard_link(dir_ / "DL/A.ZIP", dir_ / "LINK.ZIP");
  EXPECT_TRUE(fs_.same_file("d:\\dl\\a.zip", "D:/DL/A.ZIP"));
  EXPECT_TRUE(fs_.same_file("D:\\DL\\A.ZIP", "D:\\LINK.ZIP"));
  EXPECT_FALSE(fs_.same_file("D:\\DL\\A.ZIP", "D:\\DL\\B.ZIP"));
  // A file that does not exist is not even the same as itself, so false does not prove that two
  // different files exist.
  EXPECT_FALSE(fs_.same_file("D:\\DL\\NONE.ZIP", "D:\\DL\\NONE.ZIP"));
  EXPECT_FALSE(fs_.same_file("D:\\DL\\A.ZIP", "Q:\\DL\\A.ZIP"));
}

TEST_F(FileSystemTest, ShortWriteReportsTheCountNotAnError) {
  // Of the first eight bytes five fit, and the second write gets none. Both results are still ok,
  // so a caller must compare the count with what it asked for.
  faults_.write_budget = 5;
  dos::Result<dos::File> f = fs_.create("D:\\FULL.DAT");
  ASSERT_TRUE(f.ok());
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(*f->write(data), 5u);
  EXPECT_EQ(*f->write(data), 0u);
}

TEST_F(FileSystemTest, ReadFaultsAfterTheBudgetAndUnreadableStamps) {
  test::write_file(dir_ / "DATA.DAT", "12345678");
  dos::Result<dos::File> f = fs_.open("D:\\DATA.DAT", {});
  ASSERT_TRUE(f.ok());
  // Set after the open, so only the reads are affected. The first read returns 3 of 8 bytes, and
  // the next is an error, unlike a write beyond its budget, which reports 0.
  faults_.read_budget = 3;
  uint8_t buffer[8] = {};
  EXPECT_EQ(*f->read(buffer), 3u);
  dos::Result<size_t> refused = f->read(buffer);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), dos::Error::access_denied);
  faults_.stamps_unreadable = true;
  EXPECT_FALSE(f->host_stamp().ok());
  EXPECT_FALSE(f->dos_stamp().ok());
}

// A quiet directory's listing is reused; every change to it must still be
// seen at the next search.
TEST_F(FileSystemTest, QuietDirectoryListingNeverHidesChanges) {
  test::write_file(dir_ / "A.REQ", "1");
  test::write_file(dir_ / "OTHER.TXT", "");
  test::make_dir(dir_ / "SUB");
  // Waits one second longer than the quiet period, so that the directory counts as unchanged and
  // its listing may be kept.
  std::this_thread::sleep_for(std::chrono::seconds(dos::host::Directories::kQuietSeconds + 1));
  ASSERT_EQ(names("D:\\*.REQ"), std::vector<std::string>{"A.REQ"});
  ASSERT_EQ(names("D:\\*.REQ"), std::vector<std::string>{"A.REQ"});  // from the kept listing
  // Each pattern and attribute mask has its own matches in the kept listing.
  using V = std::vector<std::string>;
  EXPECT_EQ(names("D:\\*.TXT"), V{"OTHER.TXT"});
  EXPECT_EQ(names("D:\\*.*"), (V{"A.REQ", "OTHER.TXT"}));
  EXPECT_EQ(names("D:\\*.*", dos::attr::directory), (V{"A.REQ", "OTHER.TXT", "SUB"}));
  // A subdirectory lists "." and ".." when directories are asked for; the root above does not.
  EXPECT_EQ(names("D:\\SUB\\*.*", dos::attr::directory), (V{".", ".."}));
  EXPECT_EQ(names("D:\\*.REQ"), V{"A.REQ"});

  test::write_file(dir_ / "A.REQ", "12345");  // no change to the directory itself
  // The size goes from 1 to 5 while the names stay the same, so it must not come from the kept
  // listing.
  EXPECT_EQ(fs_.find_first("D:\\*.REQ", 0)->current().size, 5u);
  test::write_file(dir_ / "B.REQ", "");
  EXPECT_EQ(names("D:\\*.REQ"), (std::vector<std::string>{"A.REQ", "B.REQ"}));
  // Removed directly on the host, not through fs_, so the change can be noticed only by looking at
  // the host directory.
  std::remove((dir_ / "A.REQ").c_str());
  EXPECT_EQ(names("D:\\*.REQ"), std::vector<std::string>{"B.REQ"});
}

}  // namespace

namespace {

// Host names as DOS shows them, through every file service.
class HostNamesTest : public FileSystemTest {};

TEST_F(HostNamesTest, CaseTwinsAreEachReachedByTheNameTheyAreListedUnder) {
  test::write_file(dir_ / "a.txt", "lower");
  test::write_file(dir_ / "A.TXT", "upper");
  test::write_file(dir_ / "A.Txt", "mixed");
  using V = std::vector<std::string>;
  // The host name that already has the DOS form keeps it; the two other spellings get aliases of
  // their own, so each of the three can be reached.
  ASSERT_EQ(names("D:\\A*.*"), (V{"A.TXT", "A~OJWWQ.TXT", "A~XAKKA.TXT"}));
  const std::pair<const char*, const char*> listed[] = {
      {"D:\\A.TXT", "upper"}, {"D:\\a.txt", "upper"}, {"D:\\A~OJWWQ.TXT", "lower"}, {"D:\\A~XAKKA.TXT", "mixed"}};
  // Reading the content proves which twin was opened, which the name alone could not show.
  for (const auto& [name, content] : listed) {
    dos::Result<dos::File> f = fs_.open(name, OpenMode{});
    ASSERT_TRUE(f.ok()) << name;
    std::array<uint8_t, 16> buffer{};
    const size_t got = *f->read(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), got), content) << name;
  }
  EXPECT_EQ(fs_.remove("D:\\A~XAKKA.TXT"), Error::none);
  EXPECT_EQ(test::list_dir(dir_.path()), (V{"A.TXT", "a.txt"}));
  // DOS names know no case: a.txt is A.TXT.
  EXPECT_EQ(fs_.remove("D:\\a.txt"), Error::none);
  EXPECT_EQ(test::list_dir(dir_.path()), V{"a.txt"});
  // With its twins gone, a.txt no longer needs an alias and is listed as plain A.TXT.
  EXPECT_EQ(names("D:\\*.*"), V{"A.TXT"});
}

TEST_F(HostNamesTest, CodePage437NamesAreTheHostsUtf8Names) {
  test::write_file(dir_ / "caf\u00e9.txt", "x");
  using V = std::vector<std::string>;
  // In code page 437 \x82 is é and \x90 is É: the listing shows the upper-case form, and a pattern
  // in either case finds it.
  EXPECT_EQ(names("D:\\*.*"), V{"CAF\x90.TXT"});
  EXPECT_EQ(names("D:\\caf\x82.*"), V{"CAF\x90.TXT"});
  EXPECT_TRUE(fs_.open("D:\\caf\x82.txt", OpenMode{}).ok());
  EXPECT_TRUE(fs_.open("D:\\CAF\x90.TXT", OpenMode{}).ok());
  // New names are made in UTF-8, never in code page 437's bytes.
  EXPECT_TRUE(fs_.create("D:\\\x82t\x82.txt").ok());
  EXPECT_EQ(fs_.rename("D:\\caf\x82.txt", "D:\\\x90T\x90.DAT"), Error::none);
  EXPECT_EQ(test::list_dir(dir_.path()), (V{"\u00c9T\u00c9.DAT", "\u00e9t\u00e9.txt"}));
  // The literal is split because B and E are hex digits and would otherwise be read as part of the
  // \x escape.
  EXPECT_EQ(fs_.make_directory("D:\\\x81" "BER"), Error::none);
  EXPECT_TRUE(test::exists(dir_ / "\u00fc" "BER"));
}

TEST_F(HostNamesTest, LongNamesMadeByDosAreCutToEightThree) {
  ASSERT_TRUE(fs_.create("D:\\LONGFILENAME.TXT").ok());
  using V = std::vector<std::string>;
  EXPECT_EQ(test::list_dir(dir_.path()), V{"LONGFILE.TXT"});
  EXPECT_EQ(names("D:\\LONG*.*"), V{"LONGFILE.TXT"});
  EXPECT_TRUE(fs_.open("D:\\LONGFILENAME.TXT", OpenMode{}).ok());  // the same file, as in DOS
  // Both names are cut, the extension too: the source to LONGFILE.TXT, the target to ANOTHERL.TEX.
  EXPECT_EQ(fs_.rename("D:\\LONGFILENAME.TXT", "D:\\ANOTHERLONGNAME.TEXT"), Error::none);
  EXPECT_EQ(fs_.make_directory("D:\\LONGDIRECTORY"), Error::none);
  EXPECT_EQ(test::list_dir(dir_.path()), (V{"ANOTHERL.TEX", "LONGDIRE"}));
  // No cut makes these DOS names.
  for (const char* name : {"D:\\ARCHIVE.TAR.GZ", "D:\\A B.TXT"}) EXPECT_EQ(fs_.create(name).error(), Error::path_not_found);
}

TEST_F(HostNamesTest, HiddenHostFilesAreListedOnlyWhenAskedFor) {
  test::write_file(dir_ / ".profile", "");
  test::write_file(dir_ / "SHOWN", "");
  using V = std::vector<std::string>;
  EXPECT_EQ(names("D:\\*.*"), V{"SHOWN"});
  // The hidden attribute adds to the ordinary files instead of selecting only hidden ones. The
  // leading dot is no part of the alias.
  EXPECT_EQ(names("D:\\*.*", dos::attr::hidden), (V{"PR~1WORM", "SHOWN"}));
  EXPECT_EQ(*fs_.attributes("D:\\PR~1WORM") & dos::attr::hidden, dos::attr::hidden);
}

TEST_F(HostNamesTest, ANameDeletedAndMadeAgainBetweenADirAndATypeIsTheNewFile) {
  const std::string host = dir_ / "a very long upload name.zip";
  test::write_file(host, "old");
  using V = std::vector<std::string>;
  ASSERT_EQ(names("D:\\*.ZIP"), V{"AV~9SQ5Z.ZIP"});
  std::remove(host.c_str());
  test::write_file(host, "new!");
  dos::Result<dos::File> f = fs_.open("D:\\AV~9SQ5Z.ZIP", OpenMode{});
  ASSERT_TRUE(f.ok());
  // Four bytes are "new!", three would be "old": the alias must lead to the file that has the name
  // now.
  EXPECT_EQ(*f->length(), 4);
  // Gone, and another long name made: the old alias reaches nothing.
  std::remove(host.c_str());
  test::write_file(dir_ / "a very long upload name (2).zip", "");
  EXPECT_EQ(fs_.open("D:\\AV~9SQ5Z.ZIP", OpenMode{}).error(), Error::file_not_found);
}

TEST_F(HostNamesTest, ATildeTypedByHandIsNoAlias) {
  test::write_file(dir_ / "a very long upload name.zip", "");
  // Differs from the file's real alias, AV~9SQ5Z.ZIP, in one character only, so a near match must
  // not be accepted. Once a host file really has this name, it opens.
  EXPECT_EQ(fs_.open("D:\\AV~9SQ5Y.ZIP", OpenMode{}).error(), Error::file_not_found);
  test::write_file(dir_ / "av~9sq5y.zip", "");
  EXPECT_TRUE(fs_.open("D:\\AV~9SQ5Y.ZIP", OpenMode{}).ok());
  // A new name with a "~" is made as given.
  EXPECT_TRUE(fs_.create("D:\\MY~NAME.TXT").ok());
  EXPECT_TRUE(test::exists(dir_ / "MY~NAME.TXT"));
}

}  // namespace
