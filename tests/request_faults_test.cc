// The request protocol when the request directory misbehaves: requests that
// cannot be taken, answers that cannot be written whole, requests still
// being written.
#include <filesystem>

#include <gtest/gtest.h>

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
         test::write_file(path, "COPY W:\\DL\\FILE.ZIP W:\\DL\\Y.ZIP");
         test::set_modification_time(path, {2'000'000'000, 0});
       },
       "DL/Y.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.request("LAN05.REQ", "COPY W:\\DL\\FILE.ZIP W:\\DL\\X.ZIP");
    f.service->while_busy = [&] { c.write_on(at("LAN05.REQ")); };
    f.poll();
    EXPECT_NE(f.take_output().find("  R:\\LAN05.REQ is still being written; read again at the next poll.\r\n"),
              std::string::npos);
    EXPECT_TRUE(exists(at("LAN05.REQ")));
    EXPECT_TRUE(exists(at("ZYMLAN05.BSY")));
    EXPECT_FALSE(exists(at("LAN05.ACK")));
    EXPECT_EQ(copies(), 0.0f);

    f.service->while_busy = {};
    f.poll();
    EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN: Copy successful.");
    EXPECT_TRUE(exists(f.dir / c.made));
    EXPECT_FALSE(exists(f.dir / "DL/X.ZIP"));  // the cut request was never carried out
    for (const char* name : {"LAN05.RSP", "LAN05.ACK"}) std::remove(at(name).c_str());
    f.service->stats() = zymlan::TransferStats{};
  }
}

}  // namespace
