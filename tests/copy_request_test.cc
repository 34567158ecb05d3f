// COPY on a fresh machine: block sizes, stamps, counts and the log line,
// every refusal leaving the destination as it was, the shell command, and
// origins that change while they are copied.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/host_conditions.h"
#include "tests/support/service_fixture.h"

namespace {

using test::exists;
using test::read_file;

constexpr int W_SLOT = 'W' - 'A';

// Bytes that differ from block to block, so a misplaced block shows.
std::string content(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 65280) % 251);
  return out;
}

test::Stamp mtime_of(const std::string& path) {
  EXPECT_TRUE(exists(path)) << path;
  return test::modification_time(path);
}

void set_mtime(const std::string& path, test::Stamp at) {
  ASSERT_TRUE(test::set_modification_time(path, at)) << path;
}

// File contents compared without printing megabytes on a mismatch.
::testing::AssertionResult holds(const std::string& path, const std::string& expected) {
  const std::string actual = read_file(path);
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, expected "
                                       << expected.size() << "; they differ from byte " << at;
}

// Right-aligned in `width` columns, as printf's %*lu puts it; wider stays whole.
std::string padded(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The console of a Copier: keeps the text and lets a test act when a
// message shows, at a known point of the copy.
class HookConsole : public zymlan::screen::Console {
 public:
  bool is_terminal() const override { return true; }
  std::string take() { return std::exchange(text_, {}); }

  std::function<void(std::string_view)> on_write;

 protected:
  void put(std::string_view text) override {
    text_ += text;
    if (on_write) on_write(text);
  }

 private:
  std::string text_;
};

// A service with a log, drive W on the scratch directory holding DL
// (origins) and OUT (destinations), and a shell that only records.
class Copier {
 public:
  Copier() {
    test::make_dir(host("DL"));
    test::make_dir(host("OUT"));
    f.screen = std::make_unique<zymlan::screen::Screen>(*f.machine, console, [this] { return f.clock->milliseconds(); });
    f.service = std::make_unique<zymlan::Service>(*f.machine, *f.screen);
    f.service->busy_wait = std::chrono::milliseconds(0);
    f.service->run_command = [this](const std::string& command) {
      commands.push_back(command);
      if (on_command) on_command(command);
      return 0;
    };
  }
  void start() {
    ASSERT_TRUE(f.start({"R:\\", "W:\\ZYM.LOG", "/V", "/T0"}));
    console.take();
  }
  // Runs `act` once, when the first message holding `text` shows.
  void when_shown(std::string text, std::function<void()> act) {
    console.on_write = [this, text = std::move(text), act = std::move(act)](std::string_view shown) mutable {
      if (shown.find(text) == std::string_view::npos) return;
      // Clearing on_write destroys this lambda and what it holds: the
      // action is taken out of it first.
      std::function<void()> once = std::move(act);
      console.on_write = {};
      once();
    };
  }
  // Faults in force for the copy itself only: the request is read and the
  // answer written as usual.
  void fault_during_copy(std::function<void(dos::host::FaultyHost&)> set) {
    console.on_write = [this, set = std::move(set)](std::string_view shown) {
      if (shown.find("  destination filename") != std::string_view::npos) set((*f.host));
      if (shown.find(" FAIL ") != std::string_view::npos) f.host->clear();
    };
  }

  std::string host(const std::string& name) const { return f.dir / name; }

  // One COPY request of line 05; the response, or "(none)".
  std::string copy(const std::string& origin, const std::string& destination, const std::string& shell = "") {
    f.request("LAN05.REQ", "COPY " + origin + " " + destination + "\r\n" + shell + "\r\nnote\r\n");
    EXPECT_FALSE(f.poll().has_value());
    output = console.take();
    const std::string rsp = f.req + "/LAN05.RSP";
    std::string answer = exists(rsp) ? read_file(rsp) : "(none)";
    std::remove(rsp.c_str());
    std::remove((f.req + "/LAN05.ACK").c_str());
    EXPECT_FALSE(exists(f.req + "/ZYMLAN05.BSY"));  // the request completed
    return answer;
  }

  // Names in the two directories that are copy temporaries.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> out;
    for (const char* dir : {"DL", "OUT"})
      for (const std::string& name : test::list_dir(host(dir)))
        if (name.find(".$$2") != std::string::npos) out.push_back(std::string(dir) + "/" + name);
    return out;
  }

  float total_files() { return f.service->stats().files[zymlan::TOTAL_SLOT]; }

  HookConsole console;  // outlives the fixture's screen
  test::ServiceFixture f{{"DOS_DRIVE_Q=/nonexistent/zym"}};  // Q is not ready
  std::string output;
  std::vector<std::string> commands;
  std::function<void(const std::string&)> on_command;
};

TEST(CopyTest, OneReadAndOneWritePerBlockAndTheOriginsStamp) {
  struct Case { size_t size; size_t blocks; unsigned block_size; };
  Copier c;
  c.start();
  float bytes = 0;
  int files = 0;
  for (Case k : {Case{0, 0, 0}, Case{100, 1, 100}, Case{65280, 1, 65280}, Case{65281, 2, 65280},
                 Case{3 * 65280 + 5, 4, 65280}, Case{16 * 65280, 16, 65280}, Case{33 * 65280 + 7, 34, 65280}}) {
    const std::string name = "F" + std::to_string(k.size) + ".ZIP";
    test::write_file(c.host("DL/" + name), content(k.size));
    set_mtime(c.host("DL/" + name), {1'600'000'001, 123'456'789});
    const std::string origin = "W:\\DL\\" + name;
    const std::string destination = "W:\\OUT\\" + name;

    EXPECT_EQ(c.copy(origin, destination), "ZYMLAN: Copy successful.") << k.size;
    const std::string copy = c.host("OUT/" + name);
    EXPECT_TRUE(holds(copy, content(k.size))) << k.size;
    const test::Stamp stamp = mtime_of(copy);
    EXPECT_EQ(stamp.seconds, 1'600'000'001);
    EXPECT_EQ(stamp.nanoseconds, 123'456'789);
    EXPECT_EQ(count(c.output, " bytes  "), k.blocks) << k.size;  // one progress line per block
    EXPECT_NE(c.output.find("  file length ............ " + std::to_string(k.size) + "\r\n"), std::string::npos);
    EXPECT_NE(c.output.find("  copy buffer size ....... " + std::to_string(k.block_size) + "\r\n"),
              std::string::npos);
    // The clock stands still: a copy within one second counts 1 second.
    EXPECT_NE(c.output.find("  transfer seconds........ 1\r\n  characters/second ...... " +
                            std::to_string(k.size) + "\r\n"),
              std::string::npos)
        << c.output;
    EXPECT_TRUE(c.temporaries().empty());

    ++files;
    bytes += static_cast<float>(k.size);
    const zymlan::TransferStats& s = c.f.service->stats();
    for (int slot : {W_SLOT, zymlan::TOTAL_SLOT}) {
      EXPECT_EQ(s.files[slot], static_cast<float>(files));
      EXPECT_EQ(s.bytes[slot], bytes);
      EXPECT_EQ(s.seconds[slot], static_cast<float>(files));
    }
    const std::string size = std::to_string(k.size);
    EXPECT_NE(read_file(c.host("ZYM.LOG"))
                  .find("05 12/22/26 09:05:07 COPY " + origin + " " + destination + " " + padded(size, 7) +
                        "   1 " + padded(size, 6) + " note\r\n"),
              std::string::npos)
        << read_file(c.host("ZYM.LOG"));
  }
  EXPECT_TRUE(c.commands.empty());
}

TEST(CopyTest, NamesInAnyCaseWithSlashesReplaceTheDestinationInPlace) {
  Copier c;
  c.start();
  test::write_file(c.host("DL/FILE.ZIP"), content(1000));
  test::write_file(c.host("OUT/File.Zip"), "old");
  const uint64_t old_inode = test::inode_of(c.host("OUT/File.Zip"));
  // A relative origin is counted under its first character, D here.
  EXPECT_EQ(c.copy("dl/file.zip", "w:/out/FILE.ZIP"), "ZYMLAN: Copy successful.");
  EXPECT_EQ(test::list_dir(c.host("OUT")), std::vector<std::string>{"File.Zip"});
  EXPECT_TRUE(holds(c.host("OUT/File.Zip"), content(1000)));
  EXPECT_NE(test::inode_of(c.host("OUT/File.Zip")), old_inode);  // renamed over, not written into
  EXPECT_NE(c.output.find("  origin filename ........ Dl/file.Zip\r\n"), std::string::npos) << c.output;
  EXPECT_EQ(c.f.service->stats().files['D' - 'A'], 1.0f);
}

TEST(CopyTest, RefusalsLeaveEverythingAsItWas) {
  struct Case {
    const char* what;
    std::string origin, destination;
    int number;
    std::string text;
    std::function<void(Copier&)> setup;
  };
  const std::string text2 = "No such file or directory", text5 = "Permission denied";
  // The run-time's error numbers: a missing directory or drive is 2, a
  // drive that is not ready 5.
  const Case cases[] = {
      {"origin missing", "W:\\DL\\NONE.ZIP", "W:\\OUT\\OLD.ZIP", 2, text2, {}},
      {"origin a directory", "W:\\DL", "W:\\OUT\\OLD.ZIP", 5, "Origin is a directory", {}},
      {"origin a drive alone", "W:", "W:\\OUT\\OLD.ZIP", 5, "Origin is a directory", {}},
      {"origin unreadable", "W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", 5, text5,
       [](Copier& c) { c.fault_during_copy([](dos::host::FaultyHost& f) { f.read_budget = 0; }); }},
      {"read fails in the second block", "W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", 5, text5,
       [](Copier& c) { c.fault_during_copy([](dos::host::FaultyHost& f) { f.read_budget = 65290; }); }},
      {"origin on a drive that is not ready", "Q:\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", 5, text5, {}},
      {"destination on no drive", "W:\\DL\\FILE.ZIP", "K:\\OLD.ZIP", 2, text2, {}},
      {"destination directory missing", "W:\\DL\\FILE.ZIP", "W:\\NODIR\\OLD.ZIP", 2, text2, {}},
      {"destination directory read-only", "W:\\DL\\FILE.ZIP", "W:\\OUT\\NEW.ZIP", 5, text5,
       [](Copier& c) { std::filesystem::permissions(c.host("OUT"), std::filesystem::perms{0555}); }},
      {"destination read-only", "W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", 5, text5,
       [](Copier& c) { std::filesystem::permissions(c.host("OUT/OLD.ZIP"), std::filesystem::perms{0444}); }},
      {"destination a directory", "W:\\DL\\FILE.ZIP", "W:\\OUT", 5, "Destination is a directory", {}},
      // Names DOS cannot hold, even where the temporary's name could be one.
      {"destination with a wildcard", "W:\\DL\\FILE.ZIP", "W:\\OUT\\*.TXT", 2, text2, {}},
      {"destination with a wildcard in the extension", "W:\\DL\\FILE.ZIP", "W:\\OUT\\NEW.T?T", 2, text2, {}},
      {"destination with a character DOS refuses", "W:\\DL\\FILE.ZIP", "W:\\OUT\\A+B.ZIP", 2, text2, {}},
      {"destination a device", "W:\\DL\\FILE.ZIP", "W:\\OUT\\NUL.ZIP", 5, "Destination is a device", {}},
      {"origin named as the temporary", "W:\\DL\\FILE.$$2", "W:\\DL\\FILE.ZIP", 5,
       "Origin or destination has the name of the copy's temporary",
       [](Copier& c) { test::write_file(c.host("DL/FILE.$$2"), "keep"); }},
      {"origin a FIFO", "W:\\DL\\PIPE.ZIP", "W:\\OUT\\OLD.ZIP", 5, text5,
       [](Copier& c) { ASSERT_TRUE(test::make_fifo(c.host("DL/PIPE.ZIP"))); }},
      {"origin a device", "C:\\DEV\\NULL", "W:\\OUT\\OLD.ZIP", 5, text5, {}},
      {"destination a FIFO", "W:\\DL\\FILE.ZIP", "W:\\OUT\\PIPE.ZIP", 5, text5,
       [](Copier& c) { ASSERT_TRUE(test::make_fifo(c.host("OUT/PIPE.ZIP"))); }},
      {"destination a device node", "W:\\DL\\FILE.ZIP", "W:\\OUT\\NULL", 5, text5,
       [](Copier& c) {
         // A FIFO stands in where the test may not make a device.
         if (!test::make_null_device(c.host("OUT/NULL"))) {
           ASSERT_TRUE(test::make_fifo(c.host("OUT/NULL")));
         }
       }},
      {"temporary's name held by a FIFO", "W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", 5, text5,
       [](Copier& c) { ASSERT_TRUE(test::make_fifo(c.host("OUT/OLD.$$2"))); }},
      {"disk full in the first block", "W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", 28, "No space left on device",
       [](Copier& c) { c.fault_during_copy([](dos::host::FaultyHost& f) { f.write_budget = 1000; }); }},
      {"disk full at a block's end", "W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", 28, "No space left on device",
       [](Copier& c) { c.fault_during_copy([](dos::host::FaultyHost& f) { f.write_budget = 65280; }); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Copier c;
    test::write_file(c.host("DL/FILE.ZIP"), content(70000));
    test::write_file(c.host("OUT/OLD.ZIP"), "old");
    if (k.setup) k.setup(c);
    c.start();
    std::vector<std::string> before_dl = test::list_dir(c.host("DL"));
    std::vector<std::string> before_out = test::list_dir(c.host("OUT"));

    EXPECT_EQ(c.copy(k.origin, k.destination, "SCAN %s"), "ZYMLAN: " + k.text + "\r\n");
    EXPECT_NE(c.output.find("\r\n  COPY FAIL " + std::to_string(k.number) + "\r\n  : " + k.text + "\n\r\n"),
              std::string::npos)
        << c.output;
    EXPECT_EQ(test::list_dir(c.host("DL")), before_dl);
    EXPECT_EQ(test::list_dir(c.host("OUT")), before_out);
    EXPECT_TRUE(holds(c.host("DL/FILE.ZIP"), content(70000)));
    EXPECT_EQ(read_file(c.host("OUT/OLD.ZIP")), "old");
    EXPECT_EQ(c.total_files(), 0.0f);
    EXPECT_EQ(read_file(c.host("ZYM.LOG")).find("COPY"), std::string::npos);
    EXPECT_TRUE(c.commands.empty());
    std::filesystem::permissions(c.host("OUT"), std::filesystem::perms{0755});
  }
}

// A copy onto its own origin, under another spelling or through a link, is
// made whole into the temporary first: answered as a copy, data intact.
TEST(CopyTest, ACopyOntoItselfIsMadeAndLosesNothing) {
  struct Case {
    const char* what;
    std::string origin, destination;
    std::function<void(Copier&)> setup;
  };
  const Case cases[] = {
      {"the same spelling", "W:\\DL\\FILE.ZIP", "W:\\DL\\FILE.ZIP", {}},
      {"another case and slashes", "W:\\DL\\FILE.ZIP", "w:/dl/file.zip", {}},
      {"a hard link", "W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP",
       [](Copier& c) { std::filesystem::create_hard_link(c.host("DL/FILE.ZIP"), c.host("OUT/OLD.ZIP")); }},
      {"a symbolic link", "W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP",
       [](Copier& c) { std::filesystem::create_symlink(c.host("DL/FILE.ZIP"), c.host("OUT/OLD.ZIP")); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Copier c;
    test::write_file(c.host("DL/FILE.ZIP"), content(70000));
    set_mtime(c.host("DL/FILE.ZIP"), {1'600'000'001, 5});
    if (k.setup) k.setup(c);
    c.start();
    EXPECT_EQ(c.copy(k.origin, k.destination), "ZYMLAN: Copy successful.");
    EXPECT_TRUE(holds(c.host("DL/FILE.ZIP"), content(70000)));
    if (k.setup) {
      EXPECT_TRUE(holds(c.host("OUT/OLD.ZIP"), content(70000)));  // a file of its own now
    }
    EXPECT_EQ(mtime_of(c.host("DL/FILE.ZIP")).seconds, 1'600'000'001);
    EXPECT_TRUE(c.temporaries().empty());
    EXPECT_EQ(c.total_files(), 1.0f);
  }
}

// A copy of 2 GiB or more counts its whole length in the statistics, the
// status line and the log. The origin is sparse and its reading ends at
// once, as for an origin that shrinks while it is copied: the length found
// at the start is what counts.
TEST(CopyTest, ACopyOf2GibOrMoreCountsItsWholeLength) {
  Copier c;
  c.start();
  const int64_t length = (int64_t{1} << 31) + 1024;
  test::write_file(c.host("DL/BIG.DAT"), "");
  std::filesystem::resize_file(c.host("DL/BIG.DAT"), static_cast<std::uintmax_t>(length));
  c.fault_during_copy([](dos::host::FaultyHost& f) {
    f.fail({.call = dos::host::Call::read, .path = "BIG.DAT", .short_count = 0});
  });
  EXPECT_EQ(c.copy("W:\\DL\\BIG.DAT", "W:\\OUT\\BIG.DAT"), "ZYMLAN: Copy successful.");
  const zymlan::TransferStats& s = c.f.service->stats();
  EXPECT_EQ(s.bytes[W_SLOT], 2147484672.0f);
  EXPECT_EQ(s.bytes[zymlan::TOTAL_SLOT], 2147484672.0f);
  EXPECT_NE(c.output.find("[files: 1  bytes: 2147484672  cps: 2147484672]"), std::string::npos) << c.output;
  EXPECT_NE(read_file(c.host("ZYM.LOG")).find(" 2147484672   1 2147484672 note\r\n"), std::string::npos);
}

TEST(CopyTest, AFailedReplacementIsAnsweredAndKeepsTheOldDestination) {
  struct Case { const char* what; std::function<void(Copier&)> shell_does; std::string answer; };
  const Case cases[] = {
      {"the shell command took the copy away", [](Copier& c) { std::remove(c.host("OUT/OLD.$$2").c_str()); },
       "ZYMLAN: No such file or directory\r\n"},
      {"the destination became read-only",
       [](Copier& c) { std::filesystem::permissions(c.host("OUT/OLD.ZIP"), std::filesystem::perms{0444}); },
       "ZYMLAN: Permission denied\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Copier c;
    c.start();
    test::write_file(c.host("DL/FILE.ZIP"), content(500));
    test::write_file(c.host("OUT/OLD.ZIP"), "old");
    c.on_command = [&](const std::string&) { k.shell_does(c); };
    EXPECT_EQ(c.copy("W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", "SCAN %s"), k.answer);
    EXPECT_EQ(read_file(c.host("OUT/OLD.ZIP")), "old");
    EXPECT_TRUE(c.temporaries().empty());
  }
}

TEST(CopyTest, TheCopyHasNoNameUntilItIsComplete) {
  // A crash at any moment of the copy leaves no partial temporary: while
  // blocks are written the destination directory holds nothing new.
  Copier c;
  c.start();
  test::write_file(c.host("DL/FILE.ZIP"), content(3 * 65280));
  test::write_file(c.host("OUT/OLD.ZIP"), "old");
  std::vector<std::vector<std::string>> seen;
  c.console.on_write = [&](std::string_view shown) {
    if (shown.find(" bytes  ") != std::string_view::npos) seen.push_back(test::list_dir(c.host("OUT")));
  };
  EXPECT_EQ(c.copy("W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP"), "ZYMLAN: Copy successful.");
  ASSERT_EQ(seen.size(), 3u);
  for (const std::vector<std::string>& names : seen) EXPECT_EQ(names, std::vector<std::string>{"OLD.ZIP"});
  EXPECT_TRUE(holds(c.host("OUT/OLD.ZIP"), content(3 * 65280)));
}

TEST(CopyTest, AnOriginThatIsADeviceIsReadAsOne) {
  Copier c;
  c.start();
  EXPECT_EQ(c.copy("W:\\DL\\NUL.ZIP", "W:\\OUT\\EMPTY.ZIP"), "ZYMLAN: Copy successful.");
  EXPECT_EQ(read_file(c.host("OUT/EMPTY.ZIP")), "");
  EXPECT_FALSE(test::exists(c.host("DL/NUL.ZIP")));
}

TEST(CopyTest, WithoutTheOriginsStampTheCopyKeepsItsOwnTime) {
  Copier c;
  c.start();
  test::write_file(c.host("DL/FILE.ZIP"), content(10));
  set_mtime(c.host("DL/FILE.ZIP"), {1'000'000'000, 0});
  c.fault_during_copy([](dos::host::FaultyHost& f) { f.stamps_unreadable = true; });
  const time_t before = ::time(nullptr);
  EXPECT_EQ(c.copy("W:\\DL\\FILE.ZIP", "W:\\OUT\\NEW.ZIP"), "ZYMLAN: Copy successful.");
  EXPECT_GE(mtime_of(c.host("OUT/NEW.ZIP")).seconds, before);
}

TEST(CopyTest, ShellCommandSeesTheFinishedCopyUnderItsTemporaryName) {
  const std::string temporary = "W:\\OUT\\NEW.$$2";
  // Padding that makes "X<pad> " + the name exactly 523 characters (and the
  // request line "X<pad> %s" its longest, 511).
  const std::string fits(523 - 2 - temporary.size(), 'a');
  struct Case { std::string shell, destination, ran, shown; };
  const Case cases[] = {
      {"SCAN %s", "W:\\OUT\\NEW.ZIP", "SCAN " + temporary, "  shell: SCAN " + temporary + "\r\n"},
      {"ECHO %s and %s  \r", "W:\\OUT\\NEW.ZIP", "ECHO " + temporary + " and %s", "  shell: ECHO "},
      {"COPYDONE", "W:\\OUT\\NEW.ZIP", "COPYDONE", "  shell: COPYDONE\r\n"},
      {" SCAN %s", "W:\\OUT\\NEW.ZIP", "", ""},
      {"", "W:\\OUT\\NEW.ZIP", "", ""},
      {"X" + fits + " %s", "W:\\OUT\\NEW.ZIP", "X" + fits + " " + temporary, "  shell: X"},
      // A request line holds 511 characters: only a longer name overflows.
      {"X" + fits + " %s", "W:\\OUT\\LONGNAME.ZIP", "",
       "  shell: command line of 528 characters, longer than 523; not run.\r\n"},
      // A host directory DOS could not have made, reached by its exact name.
      {"SCAN %s", "W:\\OUT\\A>B\\NEW.ZIP", "",
       "  shell: the name W:\\OUT\\A>B\\NEW.$$2 holds < > or |; not run.\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shell);
    Copier c;
    test::make_dir(c.host("OUT/A>B"));
    c.start();
    test::write_file(c.host("DL/FILE.ZIP"), content(70000));
    bool saw_copy = false;
    c.on_command = [&](const std::string&) { saw_copy = read_file(c.host("OUT/NEW.$$2")) == content(70000); };
    // The copy is done and answered as usual whether or not the command runs.
    EXPECT_EQ(c.copy("W:\\DL\\FILE.ZIP", k.destination, k.shell), "ZYMLAN: Copy successful.");
    EXPECT_TRUE(c.temporaries().empty());
    if (k.ran.empty()) {
      EXPECT_TRUE(c.commands.empty());
      EXPECT_EQ(c.output.find("  shell: " + k.shell.substr(0, 4)), std::string::npos);
    } else {
      EXPECT_EQ(c.commands, std::vector<std::string>{k.ran});
      EXPECT_TRUE(saw_copy);
    }
    if (!k.shown.empty()) {
      EXPECT_NE(c.output.find(k.shown), std::string::npos) << c.output;
    }
  }
}

// DOS cuts a long destination to 8.3, and the temporary with it: the
// temporary of LONGFILENAME.ZIP is LONGFILE.$$2, beside LONGFILE.ZIP.
TEST(CopyTest, LongNamesAreCutAsDosCutsThemAndTheTemporaryWithThem) {
  Copier c;
  c.start();
  test::write_file(c.host("DL/an upload with a long name.zip"), content(70000));
  bool saw_copy = false;
  c.on_command = [&](const std::string&) { saw_copy = read_file(c.host("OUT/LONGFILE.$$2")) == content(70000); };
  EXPECT_EQ(c.copy("W:\\DL\\AN~HQ5EI.ZIP", "W:\\OUT\\LONGFILENAME.ZIP", "SCAN %s"), "ZYMLAN: Copy successful.");
  EXPECT_EQ(c.commands, std::vector<std::string>{"SCAN W:\\OUT\\LONGFILENAME.$$2"});
  EXPECT_TRUE(saw_copy);
  EXPECT_EQ(test::list_dir(c.host("OUT")), std::vector<std::string>{"LONGFILE.ZIP"});
  EXPECT_TRUE(holds(c.host("OUT/LONGFILE.ZIP"), content(70000)));
  // The same name again is the same file; a long host name given whole is
  // replaced where it is.
  test::write_file(c.host("DL/SECOND.ZIP"), content(1000));
  EXPECT_EQ(c.copy("W:\\DL\\SECOND.ZIP", "W:\\OUT\\LONGFILENAMES.ZIP"), "ZYMLAN: Copy successful.");
  EXPECT_EQ(test::list_dir(c.host("OUT")), std::vector<std::string>{"LONGFILE.ZIP"});
  EXPECT_TRUE(holds(c.host("OUT/LONGFILE.ZIP"), content(1000)));
  test::write_file(c.host("OUT/an-existing-long-name.zip"), "old");
  EXPECT_EQ(c.copy("W:\\DL\\AN~HQ5EI.ZIP", "W:\\OUT\\AN-EXISTING-LONG-NAME.ZIP"), "ZYMLAN: Copy successful.");
  EXPECT_EQ(test::list_dir(c.host("OUT")), (std::vector<std::string>{"LONGFILE.ZIP", "an-existing-long-name.zip"}));
  EXPECT_TRUE(holds(c.host("OUT/an-existing-long-name.zip"), content(70000)));
  EXPECT_TRUE(c.temporaries().empty());
}

// How the host takes the copy: inside it, or read and written where it
// cannot copy between the two file systems.
struct DataPath {
  const char* what;
  bool across;  // copies inside the host fail with EXDEV
};
const DataPath kDataPaths[] = {{"inside the host", false}, {"across file systems", true}};

void take(Copier& c, const DataPath& path) {
  if (path.across) c.f.host->fail({.call = dos::host::Call::copy_range, .path = "", .error = EXDEV});
}

TEST(CopyTest, AnOriginThatChangesWhileCopiedEndsTheCopyAndCountsItsLength) {
  // Larger than the pieces the data moves in, so that the change comes
  // in the middle of the copy.
  const size_t length = 3 * 1024 * 1024 + 100;
  const size_t shrunk = 2 * 1024 * 1024 + 100;
  struct Case { const char* what; std::function<void(const std::string&)> change; size_t copied; };
  const Case cases[] = {
      {"grows", [](const std::string& path) { test::write_file(path, content(length) + content(65280)); }, length},
      {"shrinks", [](const std::string& path) { std::filesystem::resize_file(path, shrunk); }, shrunk},
  };
  for (const DataPath& path : kDataPaths) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(path.what) + ", " + k.what);
      Copier c;
      c.start();
      take(c, path);
      const std::string origin = c.host("DL/FILE.ZIP");
      test::write_file(origin, content(length));
      test::write_file(c.host("OUT/NEW.ZIP"), "old");
      std::vector<std::string> during;
      c.when_shown(" bytes  ", [&] {  // after the first block
        k.change(origin);
        // Nothing half-written is in place meanwhile.
        during = test::list_dir(c.host("OUT"));
        during.push_back(read_file(c.host("OUT/NEW.ZIP")));
      });

      EXPECT_EQ(c.copy("W:\\DL\\FILE.ZIP", "W:\\OUT\\NEW.ZIP"), "ZYMLAN: Copy successful.");
      EXPECT_EQ(during, (std::vector<std::string>{"NEW.ZIP", "old"}));
      EXPECT_TRUE(holds(c.host("OUT/NEW.ZIP"), content(length).substr(0, k.copied)));
      EXPECT_EQ(count(c.output, " bytes  "), (k.copied + 65279) / 65280);
      EXPECT_NE(c.output.find(std::to_string(k.copied) + " bytes  "), std::string::npos);
      EXPECT_EQ(c.f.service->stats().bytes[zymlan::TOTAL_SLOT], static_cast<float>(length));
      EXPECT_TRUE(c.temporaries().empty());
    }
  }
}

TEST(CopyTest, TheCopyIsExactWhateverPathTheDataTakes) {
  struct Origin { const char* what; size_t size; bool sparse; };
  const Origin origins[] = {
      {"blocks and an odd tail", 40 * 65280 + 5, false},
      {"a sparse file", 3 * 1024 * 1024 + 77, true},
  };
  for (const DataPath& path : kDataPaths) {
    for (const Origin& origin : origins) {
      SCOPED_TRACE(std::string(path.what) + ", " + origin.what);
      Copier c;
      c.start();
      take(c, path);
      const std::string name = c.host("DL/FILE.ZIP");
      std::string expected = content(origin.size);
      if (origin.sparse) {
        // A hole but for the first and the last 5000 bytes.
        expected = content(5000) + std::string(origin.size - 10000, '\0') + content(5000);
        test::write_file(name, content(5000));
        std::filesystem::resize_file(name, origin.size - 5000);
        std::ofstream(name, std::ios::binary | std::ios::app) << content(5000);
      } else {
        test::write_file(name, expected);
      }
      EXPECT_EQ(c.copy("W:\\DL\\FILE.ZIP", "W:\\OUT\\NEW.ZIP"), "ZYMLAN: Copy successful.");
      EXPECT_TRUE(holds(c.host("OUT/NEW.ZIP"), expected));
      EXPECT_EQ(count(c.output, " bytes  "), (origin.size + 65279) / 65280);  // a line per block
      EXPECT_NE(c.output.find("  file length ............ " + std::to_string(origin.size) + "\r\n"),
                std::string::npos);
      EXPECT_EQ(c.f.service->stats().bytes[W_SLOT], static_cast<float>(origin.size));
      // Inside the host the service reads nothing of the origin itself.
      const int reads = c.f.host->count(dos::host::Call::read, "DL/FILE.ZIP");
      if (path.across) {
        EXPECT_GT(reads, 0);
      } else {
        EXPECT_EQ(reads, 0);
      }
    }
  }
}

TEST(CopyTest, AFailedWriteBackMidCopyIsAWriteError) {
  // Three of the windows that are written back as the copy goes.
  const size_t length = 3 * 8 * 1024 * 1024 + 5;
  struct Row { const DataPath& path; int error; int number; std::string text; };
  const Row rows[] = {
      {kDataPaths[0], EIO, 5, "Permission denied"},
      {kDataPaths[1], EIO, 5, "Permission denied"},
      {kDataPaths[0], ENOSPC, 28, "No space left on device"},
  };
  const std::string data = content(length);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path.what) + ", error " + std::to_string(row.error));
    Copier c;
    test::write_file(c.host("DL/FILE.ZIP"), data);
    test::write_file(c.host("OUT/OLD.ZIP"), "old");
    c.start();
    c.fault_during_copy([&](dos::host::FaultyHost& host) {
      take(c, row.path);
      host.fail({.call = dos::host::Call::write_back, .path = "", .nth = 2, .error = row.error});
    });
    EXPECT_EQ(c.copy("W:\\DL\\FILE.ZIP", "W:\\OUT\\OLD.ZIP", "SCAN %s"), "ZYMLAN: " + row.text + "\r\n");
    EXPECT_NE(c.output.find("\r\n  COPY FAIL " + std::to_string(row.number) + "\r\n  : " + row.text + "\n\r\n"),
              std::string::npos)
        << c.output.substr(0, 2000);
    EXPECT_EQ(read_file(c.host("OUT/OLD.ZIP")), "old");
    EXPECT_EQ(test::list_dir(c.host("OUT")), std::vector<std::string>{"OLD.ZIP"});
    EXPECT_EQ(c.total_files(), 0.0f);
    EXPECT_EQ(read_file(c.host("ZYM.LOG")).find("COPY"), std::string::npos);
    EXPECT_TRUE(c.commands.empty());
  }
}

}  // namespace
