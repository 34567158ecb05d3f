// Host calls that fail at a chosen step: the faulty twin of the host
// itself, then, call by call, what the board gets and what stays on disk
// when the service's and ZYMDIR's host calls fail.
#include "dos/host/faulty_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_services.h"
#include "tests/support/scratch.h"
#include "tests/support/service_fixture.h"
#include "zymdir/zymdir.h"

namespace {

using dos::host::Call;
using dos::host::Fault;
using test::exists;
using test::read_file;

// The span only views the text, which must outlive it; the string literals passed here do.
std::span<const uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(FaultyHostTest, FailsTheCallsAFaultNamesAndNoOthers) {
  test::ScratchDir dir;
  dos::host::FaultyHost host;
  const std::string a = dir / "A.TXT";
  const std::string b = dir / "B.TXT";
  // A fault names the end of a path, so the bare file name matches the full scratch path. The
  // first fault has no nth and holds for every matching open; the second hits only the second
  // matching rename.
  host.fail({.call = Call::open, .path = "B.TXT", .error = EACCES});
  host.fail({.call = Call::rename, .path = "C.TXT", .nth = 2, .error = EXDEV});
  dos::host::OpenFlags create{.access = dos::host::Access::write, .create = true};

  dos::host::Outcome<int> fa = host.open(a, create);
  ASSERT_TRUE(fa.ok());
  // The refusal returns the planted errno as it is, not translated into a DOS error.
  EXPECT_EQ(host.open(b, create).error(), EACCES);
  EXPECT_FALSE(exists(b));  // a refused call never reaches the host
  ASSERT_TRUE(host.write(*fa, bytes("data")).ok());
  ASSERT_TRUE(host.close(*fa).ok());

  // The n-th matching call only, whichever name of a rename matches.
  EXPECT_TRUE(host.rename(a, dir / "C.TXT").ok());
  // The first rename matched C.TXT as its target, this one matches it as its source and is the
  // second match. The file therefore still has the name C.TXT, and the third rename can move it
  // back.
  EXPECT_EQ(host.rename(dir / "C.TXT", a).error(), EXDEV);
  EXPECT_TRUE(host.rename(dir / "C.TXT", a).ok());
  // Refused calls are counted too: three renames with one refused, and two opens with one refused.
  EXPECT_EQ(host.count(Call::rename, "C.TXT"), 3);
  EXPECT_EQ(host.count(Call::open), 2);
}

TEST(FaultyHostTest, CallsOnADescriptorMatchThePathItWasOpenedBy) {
  test::ScratchDir dir;
  dos::host::FaultyHost host;
  // A short count is a success that stores less than was asked: six bytes offered, three written,
  // no error.
  host.fail({.call = Call::write, .path = "SHORT", .short_count = 3});
  host.fail({.call = Call::sync, .path = std::string(dos::host::kUnnamed), .error = EIO});
  dos::host::Outcome<int> fd = host.open(dir / "SHORT", {.access = dos::host::Access::write, .create = true});
  ASSERT_TRUE(fd.ok());
  EXPECT_EQ(*host.write(*fd, bytes("abcdef")), 3u);
  // The sync fault is for unnamed files only, so this descriptor, opened by name, is not touched
  // by it.
  EXPECT_TRUE(host.sync(*fd).ok());
  (void)host.close(*fd);
  EXPECT_EQ(read_file(dir / "SHORT"), "abc");

  // An unnamed file goes by its directory until it is linked.
  dos::host::Outcome<int> unnamed = host.open_unnamed(dir.path());
  ASSERT_TRUE(unnamed.ok());
  EXPECT_EQ(host.sync(*unnamed).error(), EIO);
  // Linking changes the path the descriptor goes by, so the same fault that failed the last sync
  // no longer matches the next one.
  ASSERT_TRUE(host.link_unnamed(*unnamed, dir / "NAMED").ok());
  EXPECT_TRUE(host.sync(*unnamed).ok());
  (void)host.close(*unnamed);
}

TEST(FaultyHostTest, AFullDiskStoresWhatFitsThenRefuses) {
  test::FileServices files({}, "/", "");
  test::ScratchDir dir;
  files.host->write_budget = 5;
  dos::Result<dos::File> f = files.fs.create(dir / "FULL.DAT");
  ASSERT_TRUE(f.ok());
  // The budget of 5 takes five of the eight bytes. The next write then reports 0 bytes as a
  // success, so a caller has to compare counts; only the allocation gives an error.
  EXPECT_EQ(*f->write(bytes("12345678")), 5u);
  EXPECT_EQ(*f->write(bytes("12")), 0u);
  EXPECT_EQ(f->allocate(100), dos::Error::no_space);
}

// The service on a request directory whose host calls fail where a row
// says. Each row names what the board gets and what stays on disk.
class ServiceHostFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_dir(f.dir / "DL");
    test::write_file(f.dir / "DL/FILE.ZIP", "zip data");
    // The recorder makes no output file; the tests that look at it want it never to be called.
    f.service->run_command = [this](const std::string& line) {
      commands.push_back(line);
      return 0;
    };
    // Started before any fault is planted, so the faults can only hit the request that follows.
    ASSERT_TRUE(f.start({"R:\\", "W:\\ZYM.LOG", "/V", "/T0"}));
    f.take_output();
  }
  std::string at(const std::string& name) { return f.req + "/" + name; }
  // The request directory and the copies, without the lock file.
  std::vector<std::string> left() {
    // Request directory first, then the copies with their DL/ prefix; the expected lists must keep
    // this order because they are compared whole.
    std::vector<std::string> out;
    for (const std::string& name : test::list_dir(f.req))
      if (name != "ZYMLAN.LCK") out.push_back(name);
    for (const std::string& name : test::list_dir(f.dir / "DL")) out.push_back("DL/" + name);
    return out;
  }
  void clean() {
    // The lock file belongs to the running service and FILE.ZIP is the origin of every copy, so
    // both must survive from row to row.
    for (const std::string& name : test::list_dir(f.req))
      if (name != "ZYMLAN.LCK") std::remove(at(name).c_str());
    for (const std::string& name : test::list_dir(f.dir / "DL"))
      if (name != "FILE.ZIP") std::remove((f.dir / "DL/" + name).c_str());
    commands.clear();
  }

  test::ServiceFixture f;
  std::vector<std::string> commands;
};

using Strings = std::vector<std::string>;

TEST_F(ServiceHostFaultsTest, BusyMarkerAndAnswer) {
  struct Row {
    const char* what;
    Fault fault;
    const char* shown;  // in the window
    // The complete list, so that a stray temporary fails the row just as a missing file does.
    Strings on_disk;
  };
  // Where the answer itself fails, the request is already acknowledged and the busy marker stays.
  // Where only the marker fails, the request is answered as usual.
  const Row rows[] = {
      {"the busy marker's temporary cannot be made: the request is still answered",
       {.call = Call::open, .path = "LAN05.$$3", .nth = 1, .error = EACCES},
       "Cannot process R:\\ZYMLAN05.BSY. Share errors are possible.",
       {"LAN05.ACK", "LAN05.RSP", "DL/FILE.ZIP"}},
      {"the busy marker's rename fails: its temporary becomes the answer",
       {.call = Call::rename, .path = "ZYMLAN05.BSY", .error = EIO},
       "Transfer Statistics From",
       {"LAN05.ACK", "LAN05.RSP", "DL/FILE.ZIP"}},
      // The third open of LAN05.$$3: the first made the busy marker's
      // temporary, the second looked for a lock on it before its rename.
      {"the answer's temporary cannot be opened: abandoned, the line stays busy",
       {.call = Call::open, .path = "LAN05.$$3", .nth = 3, .error = EACCES},
       "  cannot open R:\\LAN05.$$3 for output.",
       {"LAN05.ACK", "ZYMLAN05.BSY", "DL/FILE.ZIP"}},
      {"the answer cannot be flushed to disk: no cut answer is put in place",
       {.call = Call::sync, .path = "LAN05.$$3", .error = EIO},
       "  cannot write R:\\LAN05.$$3: Drive not ready",
       {"LAN05.ACK", "ZYMLAN05.BSY", "DL/FILE.ZIP"}},
      {"the disk fills while the answer is written",
       {.call = Call::write, .path = "LAN05.$$3", .error = ENOSPC},
       "  cannot write R:\\LAN05.$$3: No space left on device",
       {"LAN05.ACK", "ZYMLAN05.BSY", "DL/FILE.ZIP"}},
      {"the request can be neither acknowledged nor deleted: not carried out",
       {.call = Call::unlink, .path = "LAN05.REQ", .error = EROFS},
       "R:\\LAN05.REQ cannot be acknowledged (Permission denied); left as it is, not carried out.",
       {"LAN05.REQ", "ZYMLAN05.BSY", "DL/FILE.ZIP"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    f.request("LAN05.REQ", "STATS\r\n\r\nnote\r\n");
    // The n-th match is counted from here: the third row means the third open for its own request,
    // although earlier rows opened the same name.
    f.host->fail(row.fault);
    // The service has two ways to take a request away, renaming it to LAN05.ACK or deleting it,
    // and this row must block both. It is picked out by a word in its title, so rewording the
    // title would drop the second fault.
    if (std::string_view(row.what).find("acknowledged") != std::string_view::npos)
      f.host->fail({.call = Call::rename, .path = "LAN05.ACK", .error = EROFS});
    EXPECT_FALSE(f.poll().has_value());
    // Lifted before the checks, so that no fault is left for the next row.
    f.host->clear();
    EXPECT_NE(f.take_output().find(row.shown), std::string::npos);
    EXPECT_EQ(left(), row.on_disk);
    if (exists(at("LAN05.RSP"))) {
      EXPECT_NE(read_file(at("LAN05.RSP")).find(" Transfer Statistics From"), std::string::npos);
    }
    clean();
  }
}

TEST_F(ServiceHostFaultsTest, CopyIntoPlace) {
  struct Row {
    const char* what;
    const char* shell;     // the request's second line
    // Selects the way the copy gets its name: a new name is linked to the unnamed file, an
    // existing one is replaced by a rename. The fault of the row must fit.
    bool old_destination;  // DL/COPY.ZIP is there before
    Fault fault;
    const char* answer;
  };
  // The answer depends on the call as well as on the errno: EIO from a link or a rename reads as
  // Permission denied. The DL/ before the unnamed file in the last row keeps that fault to the
  // copy's own directory.
  const Row rows[] = {
      {"a new copy cannot be named", "", false, {.call = Call::link_unnamed, .path = "COPY.ZIP", .error = EIO},
       "ZYMLAN: Permission denied\r\n"},
      {"the copy cannot be flushed", "", false,
       {.call = Call::sync, .path = std::string(dos::host::kUnnamed), .error = ENOSPC},
       "ZYMLAN: No space left on device\r\n"},
      {"the rename over an old destination fails", "", true, {.call = Call::rename, .path = "COPY.ZIP", .error = EIO},
       "ZYMLAN: Permission denied\r\n"},
      {"the temporary for the shell command cannot be named", "SCAN %s", false,
       {.call = Call::link_unnamed, .path = "COPY.$$2", .error = EACCES}, "ZYMLAN: Permission denied\r\n"},
      {"the temporary cannot be opened at all", "", true,
       {.call = Call::open, .path = "DL/" + std::string(dos::host::kUnnamed), .error = EMFILE},
       "ZYMLAN: Too many open files\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.old_destination) test::write_file(f.dir / "DL/COPY.ZIP", "old");
    // An empty shell field leaves the second line blank, so no command is asked for.
    f.request("LAN05.REQ", std::string("COPY W:\\DL\\FILE.ZIP W:\\DL\\COPY.ZIP\r\n") + row.shell + "\r\nnote\r\n");
    f.host->fail(row.fault);
    f.poll();
    f.host->clear();
    EXPECT_EQ(read_file(at("LAN05.RSP")), row.answer);
    // The destination is as it was, and no temporary stays.
    const Strings expected = row.old_destination ? Strings{"LAN05.ACK", "LAN05.RSP", "DL/COPY.ZIP", "DL/FILE.ZIP"}
                                                 : Strings{"LAN05.ACK", "LAN05.RSP", "DL/FILE.ZIP"};
    EXPECT_EQ(left(), expected);
    // The old content is three bytes and the origin eight, so even a partly replaced destination
    // would show.
    if (row.old_destination) {
      EXPECT_EQ(read_file(f.dir / "DL/COPY.ZIP"), "old");
    }
    // Matters for the SCAN row: the command must not run when the temporary it was to work on
    // never got its name.
    EXPECT_TRUE(commands.empty());
    // A copy not put in place is neither counted nor logged.
    EXPECT_EQ(f.service->stats().files[zymlan::TOTAL_SLOT], 0.0f);
    // The log is not cleared between rows, so one wrongly logged copy would fail the later rows
    // too.
    EXPECT_EQ(read_file(f.dir / "ZYM.LOG").find("COPY W:"), std::string::npos);
    clean();
  }
}

TEST_F(ServiceHostFaultsTest, StatisticsSaveAndReset) {
  // A good save first, so that there is an old file which each failed save must leave as it was.
  ASSERT_EQ(f.service->save_stats(), dos::Error::none);
  const std::string saved = read_file(f.dir / "ZYMLAN.DAT");
  // The statistics file's temporary, unnamed beside it, or named where
  // the host has no unnamed files.
  const std::string unnamed = f.dir.path() + "/" + std::string(dos::host::kUnnamed);
  struct Row {
    const char* what;
    // The last row needs two: when the unnamed file is refused the service tries ZYMLAN.DAT.$$$,
    // and only with both refused is there no temporary at all.
    std::vector<Fault> faults;
    const char* reason;
  };
  const Row rows[] = {
      {"the new image cannot be flushed", {{.call = Call::sync, .path = unnamed, .error = EIO}}, "Drive not ready"},
      {"the disk is full", {{.call = Call::write, .path = unnamed, .error = ENOSPC}}, "No space left on device"},
      {"the rename over the old file fails", {{.call = Call::rename, .path = "ZYMLAN.DAT", .error = EACCES}},
       "Permission denied"},
      {"no temporary can be had",
       {{.call = Call::open, .path = unnamed, .error = EMFILE},
        {.call = Call::open, .path = "ZYMLAN.DAT.$$$", .error = EMFILE}},
       "Too many open files"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    f.request("LAN05.REQ", "RESET\r\n\r\nnote\r\n");
    // The full directory in the unnamed path keeps these faults away from files in the request
    // directory, so the answer can still be written.
    for (const Fault& fault : row.faults) f.host->fail(fault);
    f.poll();
    f.host->clear();
    // The counts are reset in memory although the save failed, and the answer says both.
    EXPECT_EQ(read_file(at("LAN05.RSP")), std::string("ZYMLAN statistics: reset, but not saved: ") + row.reason);
    EXPECT_EQ(read_file(f.dir / "ZYMLAN.DAT"), saved);  // the old counts, whole
    EXPECT_EQ(test::list_dir(f.dir.path()), (Strings{"DL", "ZYM.LOG", "ZYMLAN.DAT", "req"}));  // no temporary left
    clean();
  }
}

TEST_F(ServiceHostFaultsTest, LogLine) {
  // Whatever start-up wrote is the baseline; each failed line must leave exactly this.
  const std::string log = read_file(f.dir / "ZYM.LOG");
  struct Row {
    Fault fault;
    const char* shown;
    bool line_kept;
  };
  const Row rows[] = {
      {{.call = Call::open, .path = "ZYM.LOG", .error = EACCES}, "Error opening log file 'W:\\ZYM.LOG' - Permission denied",
       false},
      {{.call = Call::write, .path = "ZYM.LOG", .error = ENOSPC},
       "Error writing log file 'W:\\ZYM.LOG' - No space left on device", false},
      {{.call = Call::write, .path = "ZYM.LOG", .error = EIO}, "Error writing log file 'W:\\ZYM.LOG' - Drive not ready",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    f.host->fail(row.fault);
    // Called directly, without a request, so the error message is the whole output and can be
    // compared exactly.
    f.service->write_log_line("STATS");
    f.host->clear();
    EXPECT_EQ(f.take_output(), std::string(row.shown) + "\r\n");
    EXPECT_EQ(read_file(f.dir / "ZYM.LOG"), log);  // no cut line
  }
}

TEST(ServiceLockFaultsTest, TheLockFileUnderHostFaults) {
  struct Row {
    Fault fault;
    bool starts;
    const char* shown;
  };
  // Only EAGAIN, the sign that another process holds the lock, refuses the start. When locking
  // itself does not work, or the file cannot be opened, the service warns and starts.
  const Row rows[] = {
      {{.call = Call::lock, .path = "ZYMLAN.LCK", .error = EAGAIN}, false,
       "The request directory R:\\ is served by another ZYMLAN"},
      {{.call = Call::lock, .path = "ZYMLAN.LCK", .error = ENOLCK}, true,
       "The request directory R:\\ cannot be locked (Unknown error):"},
      {{.call = Call::open, .path = "ZYMLAN.LCK", .error = EACCES}, true,
       "The request directory R:\\ cannot be locked (Permission denied):"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    test::ServiceFixture f;
    // Planted before start, because that is where the lock is taken.
    f.host->fail(row.fault);
    EXPECT_EQ(f.start(), row.starts);
    EXPECT_NE(f.take_output().find(row.shown), std::string::npos);
  }
}

TEST(ZymdirHostFaultsTest, ADirectoryThatCannotBeMadeFailsItsLineOnly) {
  test::ScratchDir dir;
  auto host = std::make_shared<dos::host::FaultyHost>();
  // The path is in upper case although the argument is f:\stage, since the directories are made
  // under their DOS names.
  host->fail({.call = Call::make_directory, .path = "/STAGE/1", .error = ENOSPC});
  dos::MachineOptions options;
  options.host = host;
  options.host_env = {"DOS_DRIVE_F=" + dir.path()};
  options.host_cwd = dir.path();
  dos::Machine machine(std::move(options));
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // The 2 is the last number, not a count: it asks for directories 0, 1 and 2.
  const std::vector<std::string> args = {"f:\\stage", "2"};
  const int status = zymdir::run(machine, args, out);
  std::rewind(out);
  std::string text;
  // An int, not a char, so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  // One failed directory is enough for status 1, even though the run goes on and makes the next
  // one.
  EXPECT_EQ(status, 1);
  // The hint about an existing directory is printed whatever the cause; here it was a full disk.
  EXPECT_NE(text.find("   MkDir F:\\STAGE\\0  ok\n   MkDir F:\\STAGE\\1  failed. Maybe the directory already exists.\n"
                      "   MkDir F:\\STAGE\\2  ok\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(test::list_dir(dir / "STAGE"), (Strings{"0", "2"}));
}

}  // namespace
