// The request protocol when the request directory misbehaves: requests that
// cannot be taken, answers that cannot be written whole, requests still
// being written.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/host_conditions.h"
#include "tests/support/service_fixture.h"

namespace {

using test::exists;
using test::read_file;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RequestFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_dir(f.dir / "DL");
    test::write_file(f.dir / "DL/FILE.ZIP", "");
    f.service->run_command = [this](const std::string& line) {
      commands.push_back(line);
      return 0;
    };
    ASSERT_TRUE(f.start({"R:\\", "W:\\ZYM.LOG", "/V", "/T0"}));
    f.take_output();
  }
  void TearDown() override { std::filesystem::permissions(f.req, std::filesystem::perms{0755}); }
  std::string at(const std::string& name) { return f.req + "/" + name; }
  float copies() { return f.service->stats().files[zymlan::TOTAL_SLOT]; }

  test::ServiceFixture f;
  std::vector<std::string> commands;
};

TEST_F(RequestFaultsTest, ARequestThatCannotBeTakenIsNeverCarriedOut) {
  struct Case {
    const char* what;
    void (*block)(const std::string& req);
  };
  const Case cases[] = {
      {"read-only request directory",
       [](const std::string& req) { std::filesystem::permissions(req, std::filesystem::perms{0555}); }},
      {"read-only request beside an old acknowledgement",
       [](const std::string& req) {
         test::write_file(req + "/LAN05.ACK", "old");
         std::filesystem::permissions(req + "/LAN05.REQ", std::filesystem::perms{0444});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string request = "COPY W:\\DL\\FILE.ZIP W:\\DL\\COPY.ZIP\r\nSCAN %s\r\nnote\r\n";
    f.request("LAN05.REQ", request);
    c.block(f.req);
    std::string out;
    for (int poll = 0; poll < 3; ++poll) {
      EXPECT_FALSE(f.poll().has_value());
      out += f.take_output();
    }
    EXPECT_EQ(count(out, "R:\\LAN05.REQ cannot be acknowledged (Permission denied); left as it is, not carried out."),
              1u)
        << out;
    EXPECT_EQ(copies(), 0.0f);
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(exists(f.dir / "DL/COPY.ZIP"));
    EXPECT_EQ(read_file(at("LAN05.REQ")), request);

    // Once the board writes it anew, it is looked at again.
    std::filesystem::permissions(f.req, std::filesystem::perms{0755});
    std::filesystem::permissions(at("LAN05.REQ"), std::filesystem::perms{0644});
    std::remove(at("LAN05.ACK").c_str());
    f.request("LAN05.REQ", "STATS\r\n\r\nagain\r\n");
    f.poll();
    EXPECT_TRUE(exists(at("LAN05.RSP")));
    for (const char* name : {"LAN05.RSP", "LAN05.ACK", "ZYMLAN05.BSY"}) std::remove(at(name).c_str());
  }
}

TEST_F(RequestFaultsTest, NoAnswerIsPutInPlaceUnlessWrittenWhole) {
  // The disk fills after the request was read: the answer cannot be
  // written, and a COPY of an empty file still succeeds.
  for (const char* request : {"STATS", "RESET", "EXIT 7", "COPY W:\\DL\\FILE.ZIP W:\\DL\\COPY.ZIP"}) {
    SCOPED_TRACE(request);
    f.request("LAN05.REQ", std::string(request) + "\r\n\r\nnote\r\n");
    f.service->while_busy = [this] { (*f.host).write_budget = 0; };
    EXPECT_FALSE(f.poll().has_value());  // EXIT without its answer keeps the service running
    f.host->clear();
    EXPECT_NE(f.take_output().find("  cannot write R:\\LAN05.$$3: No space left on device\r\n"), std::string::npos);
    EXPECT_FALSE(exists(at("LAN05.RSP")));
    EXPECT_FALSE(exists(at("LAN05.$$3")));
    EXPECT_TRUE(exists(at("ZYMLAN05.BSY")));  // abandoned
    std::remove(at("LAN05.ACK").c_str());
  }
}

TEST_F(RequestFaultsTest, ALogLineIsWrittenWholeOrNotAtAll) {
  const std::string log = read_file(f.dir / "ZYM.LOG");
  ASSERT_NE(log.find(" Startup ZYMLAN v1.00\r\n"), std::string::npos);
  (*f.host).write_budget = 5;
  f.service->write_log_line("STATS");
  EXPECT_EQ(read_file(f.dir / "ZYM.LOG"), log);
  EXPECT_EQ(f.take_output(), "Error writing log file 'W:\\ZYM.LOG' - No space left on device\r\n");
}

TEST_F(RequestFaultsTest, ARequestStillBeingWrittenIsReadAtALaterPoll) {
  struct Case {
    const char* what;
    void (*write_on)(const std::string& path);
    const char* made;  // the copy the whole request names
  };
  const Case cases[] = {
      {"grows", [](const std::string& path) { test::write_file(path, "COPY W:\\DL\\FILE.ZIP W:\\DL\\XY.ZIP\r\n"); },
       "DL/XY.ZIP"},
      {"same length, newer",
       [](const std::string& path) {
         test::write_file(path, "COPY W:\\DL\\FILE.ZIP W:\\DL\\Y.ZIP\r\n");
         test::set_modification_time(path, {2'000'000'000, 0});
       },
       "DL/Y.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.take_output();
    f.request("LAN05.REQ", "COPY W:\\DL\\FILE.ZIP W:\\DL\\X.ZIP\r\n");
    f.service->while_busy = [&] { c.write_on(at("LAN05.REQ")); };
    f.poll();
    // Left quietly for the next poll: nothing carried out, nothing shown.
    const std::string shown = f.take_output();
    EXPECT_EQ(shown.find("Processing"), std::string::npos) << shown;
    EXPECT_TRUE(exists(at("LAN05.REQ")));
    EXPECT_TRUE(exists(at("ZYMLAN05.BSY")));
    EXPECT_FALSE(exists(at("LAN05.ACK")));
    EXPECT_FALSE(exists(at("LAN05.$$3")));
    EXPECT_EQ(copies(), 0.0f);

    f.service->while_busy = {};
    f.poll();  // it changed a moment ago: left again
    EXPECT_FALSE(exists(at("LAN05.ACK")));
    f.clock->advance(1);  // as it is for a second now
    f.poll();
    EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN: Copy successful.");
    EXPECT_TRUE(exists(f.dir / c.made));
    EXPECT_FALSE(exists(f.dir / "DL/X.ZIP"));  // the cut request was never carried out
    for (const char* name : {"LAN05.RSP", "LAN05.ACK"}) std::remove(at(name).c_str());
    f.service->stats() = zymlan::TransferStats{};
  }
}

// A board on a share creates the request, then writes and closes it a
// moment later: the empty file is left alone (no busy marker, no wait, no
// temporary), and the written one is taken at once, with one busy wait.
TEST_F(RequestFaultsTest, ARequestCreatedThenWrittenIsTakenWhenComplete) {
  int waits = 0;
  f.service->while_busy = [&] { ++waits; };
  f.request("LAN05.REQ", "");
  f.poll();
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(f.take_output(), "");
  EXPECT_EQ(test::list_dir(f.req), (std::vector<std::string>{"LAN05.REQ", "ZYMLAN.LCK"}));
  f.request("LAN05.REQ", "COPY W:\\DL\\FILE.ZIP W:\\DL\\X.ZIP\r\n\r\nnote\r\n");
  f.poll();
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN: Copy successful.");
  EXPECT_EQ(test::list_dir(f.req), (std::vector<std::string>{"LAN05.ACK", "LAN05.RSP", "ZYMLAN.LCK"}));
  EXPECT_EQ(count(f.take_output(), "Processing"), 1u);
}

// A request written slowly, in pieces a second and more apart: taken only
// once it has stayed as it is, whole.
TEST_F(RequestFaultsTest, ARequestWrittenSlowlyInPiecesIsTakenWhole) {
  const std::string pieces[] = {"COPY W:\\DL\\FILE.ZIP W:\\DL\\ST", "ORE.ZIP\r\nSCAN %s\r\n", "pieces\r\n"};
  std::string written = pieces[0];
  f.request("LAN05.REQ", written);
  f.poll();  // its line unfinished
  f.clock->advance(1);
  f.poll();
  EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
  written += pieces[1];  // it looks finished now, but it just grew
  f.request("LAN05.REQ", written);
  f.poll();
  EXPECT_FALSE(exists(at("LAN05.ACK")));
  f.clock->advance(1);
  // Taken, but the last piece comes while the line is marked busy.
  f.service->while_busy = [&] {
    written += pieces[2];
    f.request("LAN05.REQ", written);
  };
  f.poll();
  f.service->while_busy = {};
  EXPECT_FALSE(exists(at("LAN05.ACK")));
  EXPECT_TRUE(commands.empty());
  f.clock->advance(1);
  f.poll();
  EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN: Copy successful.");
  EXPECT_TRUE(exists(f.dir / "DL/STORE.ZIP"));
  EXPECT_FALSE(exists(f.dir / "DL/ST"));
  EXPECT_EQ(commands, std::vector<std::string>{"SCAN W:\\DL\\STORE.$$2"});
  EXPECT_NE(read_file(f.dir / "ZYM.LOG").find(" pieces\r\n"), std::string::npos);
  EXPECT_EQ(f.take_output().find("taken as it is"), std::string::npos);
}

// One that stays unfinished is taken as it is after a while, and says so.
TEST_F(RequestFaultsTest, ARequestThatStaysUnfinishedIsTakenAsItIsInTheEnd) {
  f.request("LAN05.REQ", "STATS");
  for (int second = 0; second < zymlan::kUnfinishedRequestSeconds; ++second) {
    f.poll();
    EXPECT_FALSE(exists(at("LAN05.ACK"))) << second;
    f.clock->advance(1);
  }
  f.poll();
  EXPECT_NE(read_file(at("LAN05.RSP")).find(" Transfer Statistics From"), std::string::npos);
  EXPECT_NE(f.take_output().find("  R:\\LAN05.REQ still looked unfinished after 10 seconds; taken as it is.\r\n"),
            std::string::npos);
}

// A request the service cannot acknowledge in a read-only directory is
// taken at once when the directory becomes writable again.
TEST_F(RequestFaultsTest, AStuckRequestIsTakenWhenItsDirectoryIsWritableAgain) {
  f.request("LAN05.REQ", "STATS\r\n\r\nstuck\r\n");
  std::filesystem::permissions(f.req, std::filesystem::perms(0555));
  std::string out;
  for (int poll = 0; poll < 3; ++poll) {
    f.poll();
    out += f.take_output();
  }
  EXPECT_EQ(count(out, "cannot be acknowledged"), 1u) << out;
  std::filesystem::permissions(f.req, std::filesystem::perms(0755));
  f.poll();
  EXPECT_NE(read_file(at("LAN05.RSP")).find(" Transfer Statistics From"), std::string::npos);
}

// A request replaced by the board between being read and acknowledged:
// the one read is not carried out, the new one goes back for the next
// poll, which takes it.
TEST_F(RequestFaultsTest, ARequestReplacedWhileItIsReadIsNotLost) {
  f.request("LAN02.REQ", "COPY W:\\DL\\FILE.ZIP W:\\DL\\OLD.ZIP\r\n\r\nold\r\n");
  f.host->fail({.call = dos::host::Call::rename, .path = "LAN02.ACK", .nth = 1, .before = [this] {
                  test::write_file(at("LAN02.TMP"), "COPY W:\\DL\\FILE.ZIP W:\\DL\\NEW.ZIP\r\n\r\nnew\r\n");
                  ASSERT_EQ(std::rename(at("LAN02.TMP").c_str(), at("LAN02.REQ").c_str()), 0);
                }});
  f.poll();
  EXPECT_NE(f.take_output().find("  R:\\LAN02.REQ was replaced while it was read; the new one is taken next.\r\n"),
            std::string::npos);
  EXPECT_FALSE(exists(at("LAN02.RSP")));
  EXPECT_FALSE(exists(at("LAN02.ACK")));
  EXPECT_FALSE(exists(f.dir / "DL/OLD.ZIP"));
  f.poll();
  EXPECT_EQ(read_file(at("LAN02.RSP")), "ZYMLAN: Copy successful.");
  EXPECT_TRUE(exists(f.dir / "DL/NEW.ZIP"));
  EXPECT_FALSE(exists(f.dir / "DL/OLD.ZIP"));
  EXPECT_EQ(copies(), 1.0f);
}

// A link put where the service makes its own files (the response
// temporary; a stale busy marker beside it) is removed, shown and never
// written through; the answer is a file of its own.
TEST_F(RequestFaultsTest, LinksInTheRequestDirectoryAreNeverWrittenThrough) {
  const std::string outside = f.dir / "OUTSIDE.TXT";
  test::write_file(outside, "precious");
  struct Case {
    const char* what;
    bool stale_marker;
    std::string request;
  };
  const Case cases[] = {
      {"made when the line is marked busy", false, "STATS"},
      {"beside a stale busy marker", true, "STATS"},
      {"for a DOS command's answer", false, "DOS VER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stale_marker) test::write_file(at("ZYMLAN05.BSY"), "");
    std::filesystem::create_symlink(outside, at("LAN05.$$3"));
    f.service->run_command = [&](const std::string& line) {
      commands.push_back(line);
      test::write_file(at("LAN05.$$3"), "DOS Version 5.00\r\n");
      return 0;
    };
    f.request("LAN05.REQ", c.request + "\r\n\r\nnote\r\n");
    f.poll();
    EXPECT_NE(f.take_output().find("  R:\\LAN05.$$3 is a symbolic link: removed, never written through.\r\n"),
              std::string::npos);
    EXPECT_EQ(read_file(outside), "precious");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(at("LAN05.RSP"))));
    EXPECT_FALSE(exists(at("LAN05.$$3")));
    EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
    for (const char* name : {"LAN05.RSP", "LAN05.ACK"}) std::remove(at(name).c_str());
  }
  // One put there while the command runs is no answer either.
  f.service->run_command = [&](const std::string&) {
    std::filesystem::create_symlink(outside, at("LAN05.$$3"));
    return 0;
  };
  f.request("LAN05.REQ", "DOS VER\r\n\r\nnote\r\n");
  f.poll();
  EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN dos: VER was not run: the command interpreter made no answer file\r\n");
  EXPECT_EQ(read_file(outside), "precious");
  EXPECT_FALSE(exists(at("LAN05.$$3")));
}

}  // namespace
