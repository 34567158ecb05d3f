// The request protocol on a fresh machine: states of the request directory,
// bad requests, EXIT.
#include <gtest/gtest.h>

#include "tests/support/service_fixture.h"

namespace {

using test::exists;
using test::read_file;

// Fixture for a service started with the default arguments on an otherwise untouched request
// directory. The ASSERT in SetUp keeps a test body from running if the start fails, and the
// startup text is taken there so that later output checks see only what the test itself caused.
class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(f.start()); f.take_output(); }
  std::string at(const std::string& name) { return f.req + "/" + name; }
  test::ServiceFixture f;
};

// An unknown word and a blank line end the same way: the request becomes the acknowledgement and
// the busy marker goes, unlike the abandoned requests below, which keep theirs.
TEST_F(RequestTest, UnmatchedWordIsAcknowledgedWithoutAnswer) {
  for (const char* word : {"COPYX", "   \t  "}) {
    f.request("LAN05.REQ", std::string(word) + "\r\n\r\nnote\r\n");
    EXPECT_FALSE(f.poll().has_value());
    EXPECT_TRUE(exists(at("LAN05.ACK"))) << word;
    EXPECT_FALSE(exists(at("LAN05.REQ")));
    EXPECT_FALSE(exists(at("LAN05.RSP")));
    EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
    EXPECT_FALSE(exists(at("LAN05.$$3")));
    // Removed so that the acknowledgement check of the second round cannot be met by the file from
    // the first.
    std::remove(at("LAN05.ACK").c_str());
  }
  EXPECT_NE(f.take_output().find("Processing R:\\LAN05.REQ -- line 05 -- note\r\n"), std::string::npos);
}

// The quiet poll must leave not even a busy marker. Once the waiting time is over, every poll
// reports the failure again, and the marker left by the first failure does not stop the second
// attempt.
TEST_F(RequestTest, EmptyRequestStaysAndIsTriedAgain) {
  f.request("LAN05.REQ", "");
  // Perhaps still being written: left alone for a while, quietly.
  f.poll();
  EXPECT_EQ(f.take_output(), "");
  EXPECT_EQ(test::list_dir(f.req), (std::vector<std::string>{"LAN05.REQ", "ZYMLAN.LCK"}));
  f.clock->advance(zymlan::kUnfinishedRequestSeconds);
  for (int i = 0; i < 2; ++i) {
    f.poll();
    EXPECT_NE(f.take_output().find("  funtion string not found.\r\n"), std::string::npos);
    EXPECT_TRUE(exists(at("LAN05.REQ")));
    EXPECT_TRUE(exists(at("ZYMLAN05.BSY")));
    EXPECT_FALSE(exists(at("LAN05.$$3")));
  }
}

// The number is cut to 16 bits before its range is checked: 256 survives the cut and is refused,
// while 65537 in the next test becomes 1 and is accepted. The busy marker left by each refusal
// does not keep the next request from being taken.
TEST_F(RequestTest, ExitRefusesBadErrorlevels) {
  for (const char* line : {"EXIT", "EXIT 0", "EXIT 256", "exit abc", "EXIT -3"}) {
    f.request("LAN05.REQ", std::string(line) + "\r\n");
    EXPECT_FALSE(f.poll().has_value()) << line;
    EXPECT_NE(f.take_output().find("  function string incomplete\r\n"), std::string::npos) << line;
    EXPECT_FALSE(exists(at("LAN05.RSP")));
    EXPECT_TRUE(exists(at("ZYMLAN05.BSY")));  // abandoned
    std::remove(at("LAN05.ACK").c_str());
  }
}

// Also covers a lower-case file name and a bare LF line end; the answer still appears under the
// upper-case name. The poll hands back the errorlevel, and by then both the answer and the
// 370-byte data file have been written.
TEST_F(RequestTest, ExitEndsWithTheErrorlevel) {
  f.request("lan05.req", "Exit 65537\n");  // 16 bits: 1
  EXPECT_EQ(f.poll(), 1);
  EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN exit: errorlevel 1");
  EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
  EXPECT_EQ(read_file(f.dir / "ZYMLAN.DAT").size(), 370u);
}

// An answer that cannot take its final name is dropped with its temporary, and the line is
// released instead of staying busy. The older response keeps its contents.
TEST_F(RequestTest, OldResponseBlocksTheAnswerButNothingIsLeftHalfDone) {
  test::write_file(at("LAN05.RSP"), "old");
  f.request("LAN05.REQ", "STATS\r\n");
  f.poll();
  EXPECT_EQ(read_file(at("LAN05.RSP")), "old");
  EXPECT_FALSE(exists(at("LAN05.$$3")));
  EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
}

TEST_F(RequestTest, OddNamesAndContents) {
  test::make_dir(at("LAN06.REQ"));  // a directory is no request
  f.request("LAN7.REQ", "bogus\r\n");
  f.poll();
  EXPECT_TRUE(exists(at("LAN06.REQ")));
  EXPECT_TRUE(exists(at("LAN7.ACK")));
  EXPECT_FALSE(exists(at("ZYMLAN7..BSY")));  // made and removed under the line id "7."

  // A line over 511 characters goes on as the next line; NUL and Ctrl-Z end
  // what is read.
  f.request("LAN08.REQ", "NOPE " + std::string(600, 'x') + "\nsecond\n");
  // The first line has 5 + 600 = 605 characters: 511 become the function string, the remaining 94
  // the shell command, and "second" moves down to the note. The parsed request is overwritten by
  // the next one, so it is checked right after its own poll.
  f.poll();
  EXPECT_EQ(f.service->request().function_string.size(), 511u);
  EXPECT_EQ(f.service->request().shell_command, std::string(94, 'x'));
  EXPECT_EQ(f.service->request().request_note, "second");
  // The length 20 is given because a string built from the bare literal would stop at the NUL. The
  // NUL drops only the rest of its own line, the "b", and "cmd" is still read; Ctrl-Z ends the
  // whole file, so the note stays empty.
  f.request("LAN09.REQ", std::string("NOPE a\0b\r\ncmd\x1Anote\r\n", 20));
  f.poll();
  EXPECT_EQ(f.service->request().function_string, "NOPE a");
  EXPECT_EQ(f.service->request().shell_command, "cmd");
  EXPECT_EQ(f.service->request().request_note, "");
}

// Calls the processing step directly with a directory entry that has no file behind it, as if the
// request had gone between being listed and being opened. The line stays marked busy.
TEST_F(RequestTest, VanishedRequestIsTriedAgainLater) {
  dos::FindRecord gone;
  gone.name = "LAN05.REQ";
  f.service->process_request(gone);
  EXPECT_NE(f.take_output().find("Cannot process R:\\LAN05.REQ\r\n"), std::string::npos);
  EXPECT_TRUE(exists(at("ZYMLAN05.BSY")));
}

// Covers a directory missing on a mapped drive and a drive mapped to a host path that does not
// exist. Startup must accept both, and the exact comparison proves that a poll prints the clock
// and no error.
TEST(IdleTest, MissingOrUnreadableRequestDirectoryJustShowsTheClock) {
  for (const char* dir : {"R:\\NODIR", "Q:\\"}) {
    test::ServiceFixture f({"DOS_DRIVE_Q=/nonexistent/zym"});
    ASSERT_TRUE(f.start({dir, "/V", "/T0"}));
    f.take_output();
    EXPECT_FALSE(f.poll().has_value());
    EXPECT_EQ(f.take_output(), "\r09:05:07\r") << dir;
  }
}

TEST_F(RequestTest, OverlongNamesAreRefusedNotCutOnlyWhereTheyAreNames) {
  std::vector<std::string> commands;
  f.service->run_command = [&commands](const std::string& line) {
    commands.push_back(line);
    return 0;
  };
  // 3 + 95 + 4 = 102 characters, well over the limit of 91; the EXIT case, with 92 digits, is just
  // one over.
  const std::string long_path = "C:\\" + std::string(95, 'a') + ".ZIP";
  struct Case {
    std::string request;
    const char* answer;  // nullptr: abandoned, no answer
    size_t commands_run;
  };
  const Case cases[] = {
      {"COPY " + long_path + " B", "ZYMLAN: Origin name is longer than 91 characters\r\n", 0},
      {"COPY A " + long_path, "ZYMLAN: Destination name is longer than 91 characters\r\n", 0},
      {"EXIT " + std::string(92, '1'), nullptr, 0},
      // Handlers that take the text after the function word run it whole.
      {"DOS TYPE " + long_path, "", 1},
      {"EXAM " + long_path, "", 1},
  };
  for (const Case& c : cases) {
    commands.clear();
    f.request("LAN05.REQ", c.request + "\r\n");
    EXPECT_FALSE(f.poll().has_value());
    std::string out = f.take_output();
    EXPECT_EQ(commands.size(), c.commands_run) << c.request;
    if (c.commands_run == 0) {
      EXPECT_NE(out.find("longer than 91 characters; request refused."), std::string::npos);
    }
    // An empty expected answer means that the case completes but its response text is not
    // compared; only a null one stands for an abandoned request, whose busy marker must remain.
    if (c.answer && *c.answer) {
      EXPECT_EQ(read_file(at("LAN05.RSP")), c.answer) << c.request;
    }
    EXPECT_EQ(exists(at("ZYMLAN05.BSY")), c.answer == nullptr) << c.request;
    // A response left here would block the next case's answer, and the old text would be compared
    // instead. The marker is removed too, since an abandoned case leaves it behind and the later
    // ones expect none.
    std::remove(at("LAN05.RSP").c_str());
    std::remove(at("LAN05.ACK").c_str());
    std::remove(at("ZYMLAN05.BSY").c_str());
  }
}

// Startup clears old acknowledgements and responses, whatever the case of their names, but leaves
// a busy marker where it is.
TEST(StartupTest, StaleAnswersAreDeletedAndLongDirectoriesRefused) {
  test::ServiceFixture f;
  test::write_file(f.req + "/LAN05.ACK", "");
  test::write_file(f.req + "/lan06.rsp", "");
  test::write_file(f.req + "/ZYMLAN05.BSY", "");
  ASSERT_TRUE(f.start());
  std::string out = f.take_output();
  EXPECT_NE(out.find("deleting R:\\LAN05.ACK\r\n"), std::string::npos);
  EXPECT_NE(out.find("deleting R:\\LAN06.RSP\r\n"), std::string::npos);
  EXPECT_EQ(test::list_dir(f.req), (std::vector<std::string>{"ZYMLAN.LCK", "ZYMLAN05.BSY"}));
  EXPECT_NE(out.find("Waiting for files: R:\\Lan*.Req"), std::string::npos);

  // The refusal is one message whole, however long the directory.
  for (size_t length : {70, 300}) {
    test::ServiceFixture g;
    EXPECT_FALSE(g.start({"R:\\" + std::string(length, 'D'), "/V"}));
    const std::string refusal = g.take_output();
    EXPECT_NE(refusal.find("\r\nThe request directory R:\\DDD"), std::string::npos);
    EXPECT_NE(refusal.find("... is longer than 67 characters.\r\n"
                       "Map a drive to it (DOS_DRIVE_R=/srv/bbs/req) and give R:\\ instead.\r\n"),
              std::string::npos)
        << length;
  }
}

// Sizes the machine so that a chosen number of bytes is left for the copy buffer. With 60000 free
// the buffer gets 58976, which is 1024 less; with 800 free the service refuses to start.
TEST(StartupTest, ShortMemoryTakesWhatIsLeftOrGivesUp) {
  // What the program's own blocks take below a top of 0x1800 (96 KiB).
  auto options = [](const test::ServiceFixture& f, uint16_t top) {
    dos::MachineOptions o;
    o.host_cwd = f.dir.path();
    o.host_env = {"DOS_DRIVE_R=" + f.req};
    o.arena.conventional_top = top;
    return o;
  };
  test::ServiceFixture probe;
  // The top counts 16-byte paragraphs, so 0x1800 * 16 is 98304 bytes. Subtracting the largest free
  // block of a throwaway machine gives the memory already in use, and measuring it keeps the test
  // independent of that size.
  const uint32_t taken = 0x1800 * 16 - dos::Machine(options(probe, 0x1800)).arena().largest_free_bytes();

  struct Case { uint32_t free_bytes; const char* expect; bool starts; };
  for (Case c : {Case{60000, "Allocated 58976 bytes for copy.\r\n", true},
                 Case{800, "\r\nCannot allocte COPY buffer. Unable to continue!\r\n", false}}) {
    test::ServiceFixture f;
    // The service and the screen were built on the old machine, so they go before it is replaced
    // and are then rebuilt in the opposite order, screen first.
    f.service = nullptr;
    f.screen = nullptr;
    f.machine = std::make_unique<dos::Machine>(options(f, static_cast<uint16_t>((taken + c.free_bytes) / 16)));
    f.screen = std::make_unique<zymlan::screen::Screen>(*f.machine, f.console, [&f] { return f.machine->clock().milliseconds(); });
    f.service = std::make_unique<zymlan::Service>(*f.machine, *f.screen);
    EXPECT_EQ(f.start(), c.starts) << c.free_bytes;
    EXPECT_NE(f.take_output().find(c.expect), std::string::npos) << c.free_bytes;
  }
}

}  // namespace

namespace {

// Each key gets a fresh service because some of them end it. The keys fall into three groups: two
// show the statistics and keep running, one does neither, and three shut down without showing the
// table.
TEST(KeysTest, StatisticsKeysAndShutdownKeys) {
  struct Case { int key; bool ends; };
  for (Case c : {Case{'?', false}, Case{0x3B00, false}, Case{0x1E61, false}, Case{0x3D00, true},
                 Case{0x2E03, true}, Case{-1, true}}) {
    test::ServiceFixture f;
    ASSERT_TRUE(f.start({"R:\\", "W:\\K.LOG", "/V", "/T0"}));
    f.take_output();
    f.machine->keyboard().push_key(c.key);
    std::optional<int> code = f.poll();
    EXPECT_EQ(code.has_value(), c.ends) << c.key;
    const bool table = f.take_output().find("Transfer Statistics") != std::string::npos;
    EXPECT_EQ(table, c.key == '?' || c.key == 0x3B00) << c.key;
    if (c.ends) {
      // Shutdown by key returns 0, a code that an EXIT request cannot produce because EXIT 0 is
      // refused. It also writes the log line and the data file before the poll returns.
      EXPECT_EQ(*code, 0);
      EXPECT_NE(test::read_file(f.dir / "K.LOG").find("00 12/22/26 09:05:07 Shutdown ZYMLAN v1.00\r\n"),
                std::string::npos);
      EXPECT_EQ(test::read_file(f.dir / "ZYMLAN.DAT").size(), 370u);
    }
  }
}

}  // namespace
