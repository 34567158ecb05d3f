// The statistics record and its file.
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "service/transfer_stats.h"
#include "tests/support/host_conditions.h"
#include "tests/support/service_fixture.h"

namespace {

using zymlan::TransferStats;

// A record image made from known bytes: D has 3 files, 987 bytes, 5 seconds.
std::string known_image() {
  TransferStats s;
  std::strcpy(s.from_date.data(), "01/02/03");
  std::strcpy(s.from_time.data(), "04:05:06");
  s.files[3] = 3; s.bytes[3] = 987; s.seconds[3] = 5;
  s.files[zymlan::TOTAL_SLOT] = 3; s.bytes[zymlan::TOTAL_SLOT] = 987; s.seconds[zymlan::TOTAL_SLOT] = 5;
  auto image = zymlan::encode_stats(s);
  return std::string(image.begin(), image.end());
}

TEST(TransferStatsTest, ImageIsLittleEndianSinglePrecision) {
  std::string image = known_image();
  ASSERT_EQ(image.size(), 370u);
  EXPECT_EQ(image.substr(0, 2), std::string("\0\0", 2));
  EXPECT_EQ(image.substr(2, 9), std::string("01/02/03\0", 9));
  // files[3] = 3.0f = 0x40400000 at offset 34 + 12.
  EXPECT_EQ(image.substr(46, 4), std::string("\0\0\x40\x40", 4));
  // bytes[3] = 987.0f = 0x4476C000 at offset 146 + 12.
  EXPECT_EQ(image.substr(158, 4), std::string("\0\xC0\x76\x44", 4));
}

TEST(TransferStatsTest, CountersRoundAtEveryAddition) {
  TransferStats s;
  zymlan::add_transfer(s, 3, 1000, 2);
  EXPECT_EQ(s.files[3], 1.0f);
  EXPECT_EQ(s.bytes[zymlan::TOTAL_SLOT], 1000.0f);
  EXPECT_EQ(s.seconds[zymlan::TOTAL_SLOT], 2.0f);
  s.files[4] = 16777216.0f;
  zymlan::add_transfer(s, 4, 1, 1);
  EXPECT_EQ(s.files[4], 16777216.0f);  // stops growing
}

TEST(TransferStatsTest, OneAdditionRoundsOnce) {
  // The exact sum of counter and integer, rounded to single precision once.
  struct Case { float counter; int64_t bytes; float sum; };
  const Case cases[] = {
      {16777216.0f, 1, 16777216.0f},  // +1 rounds away
      {16777216.0f, 3, 16777220.0f},
      // Rounding 16777217 first would give 16777216, and the sum a tie.
      {1.0f, 16777217, 16777218.0f},
      // Just past a midpoint: a sum rounded to double first would land on
      // the midpoint and then round down to 2^53.
      {9007199254740992.0f, 536870913, 9007200328482816.0f},
      // A copy of 2 GiB and more counts whole.
      {0.0f, 3000000000, 3000000000.0f},
      {2147483648.0f, 2147483648, 4294967296.0f},
  };
  for (const Case& c : cases) {
    TransferStats s;
    s.bytes[5] = c.counter;
    zymlan::add_transfer(s, 5, c.bytes, 1);
    EXPECT_EQ(s.bytes[5], c.sum) << c.counter << " + " << c.bytes;
  }
}

TEST(TransferStatsTest, RatesNeverDivideByZeroOrOverflow) {
  TransferStats s;
  struct Case { float bytes, seconds; uint32_t rate; };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Case c : {Case{987, 5, 197}, Case{100, 0, 0}, Case{inf, 1, 0}, Case{nan, 1, 0}, Case{1, nan, 0},
                 Case{5e9f, 1, static_cast<uint32_t>(5000000000ull & 0xFFFFFFFF)}, Case{-10, 1, 0xFFFFFFF6u}}) {
    s.bytes[0] = c.bytes;
    s.seconds[0] = c.seconds;
    EXPECT_EQ(zymlan::transfer_rate(s, 0), c.rate) << c.bytes << "/" << c.seconds;
  }
}

TEST(TransferStatsTest, SlotsFollowTheFirstCharacter) {
  struct Case { const char* origin; int slot; };
  for (Case c : {Case{"d:\\x", 3}, Case{"D:\\x", 3}, Case{"file.zip", 5}, Case{"\\x", 26}, Case{"", 26},
                 Case{"9x", 26}, Case{"~x", 26}}) {
    EXPECT_EQ(zymlan::stats_slot_for(c.origin), c.slot) << c.origin;
  }
}

class StatsFileTest : public ::testing::Test {
 protected:
  std::string dat() { return f.dir / "ZYMLAN.DAT"; }
  test::ServiceFixture f;
};

TEST_F(StatsFileTest, KnownBytesLoadToTheTableAndSaveIdentically) {
  test::write_file(dat(), known_image());
  ASSERT_TRUE(f.start());
  std::string out = f.take_output();
  EXPECT_NE(out.find("  Transfer Statistics From 01/02/03 at 04:05:06 to 12/22/26 at 09:05:07\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n    D             3           987             5           197\r\n"), std::string::npos);
  EXPECT_NE(out.find("  ***             3           987             5           197\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n09:05:07 [F1=stats; F3=exit] [files: 3  bytes: 987  cps: 197]"), std::string::npos);
  f.service->save_stats();
  std::string first = test::read_file(dat());
  f.service->save_stats();
  EXPECT_EQ(test::read_file(dat()), first);
  EXPECT_EQ(first, known_image());
}

TEST_F(StatsFileTest, ShortLongAndMarkedFiles) {
  const std::string image = known_image();
  struct Case { std::string content; float d_files; const char* from; };
  std::string marked = image;
  marked[1] = 1;
  const Case cases[] = {
      {"", 0, "12/22/26"},
      {image.substr(0, 1), 0, "12/22/26"},
      {image.substr(0, 34), 0, "01/02/03"},
      {image.substr(0, 369), 3, "01/02/03"},
      {image, 3, "01/02/03"},
      {image + "X", 3, "01/02/03"},
      {marked, 0, "12/22/26"},
  };
  for (const Case& c : cases) {
    test::ServiceFixture g;
    test::write_file(g.dir / "ZYMLAN.DAT", c.content);
    g.service->load_stats();
    EXPECT_EQ(g.service->stats().files[3], c.d_files) << c.content.size();
    EXPECT_EQ(zymlan::field_text(g.service->stats().from_date), c.from) << c.content.size();
  }
}

TEST_F(StatsFileTest, EditedCountersStillReport) {
  std::string image = known_image();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&image[146 + 12], &nan, 4);                 // bytes of D
  std::memset(&image[2], 'X', 32);                        // no terminators
  test::write_file(dat(), image);
  ASSERT_TRUE(f.start());
  std::string out = f.take_output();
  EXPECT_NE(out.find("From XXXXXXXXXXXXXXXX at XXXXXXXXXXXXXXXX to"), std::string::npos);
  EXPECT_NE(out.find("nan"), std::string::npos);
}

TEST_F(StatsFileTest, OnlyTheOldNameIsReadAndNeverWritten) {
  test::write_file(f.dir / "ZYMNFS.DAT", known_image());
  f.service->load_stats();
  EXPECT_EQ(f.service->stats().files[3], 3.0f);
  zymlan::add_transfer(f.service->stats(), 3, 1, 1);
  f.service->save_stats();
  EXPECT_EQ(test::read_file(f.dir / "ZYMNFS.DAT"), known_image());
  EXPECT_EQ(test::read_file(dat()).size(), 370u);
}

TEST_F(StatsFileTest, KilledDuringSavesNeverLeavesAShortFile) {
  test::write_file(dat(), known_image());
  f.service->load_stats();
  for (int round = 0; round < 40; ++round) {
    test::ForkedChild saver([&]() -> int {
      for (int i = 0;; ++i) {
        zymlan::add_transfer(f.service->stats(), i % 26, i, 1);
        f.service->save_stats();
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 10 + 1));
    saver.send(test::kSigKill);
    saver.wait();
    ASSERT_EQ(test::read_file(dat()).size(), 370u) << round;
  }
}

TEST_F(StatsFileTest, AFailingSaveIsShownOnceUntilASaveWorks) {
  ASSERT_TRUE(f.start());
  f.take_output();
  const std::string shown = "  cannot save the statistics to ZYMLAN.DAT: Permission denied\r\n";
  struct Step { bool blocked; bool message; };
  for (Step step : {Step{true, true}, Step{true, false}, Step{false, false}, Step{true, true}}) {
    if (step.blocked) test::make_dir(dat());  // a directory is never replaced
    EXPECT_EQ(f.service->save_stats() == dos::Error::none, !step.blocked);
    EXPECT_EQ(f.take_output(), step.message ? shown : "");
    std::filesystem::remove_all(dat());
  }
  // A RESET that could not be saved says so.
  test::make_dir(dat());
  f.request("LAN05.REQ", "RESET\r\n");
  f.poll();
  EXPECT_EQ(test::read_file(f.req + "/LAN05.RSP"), "ZYMLAN statistics: reset, but not saved: Permission denied");
}

// In a directory others can write, a link of the statistics file's name
// may be anyone's: refused, and the file it names left as it is.
TEST_F(StatsFileTest, ALinkInADirectoryOthersCanWriteIsNeverFollowed) {
  test::make_dir(f.dir / "KEEP");
  const std::string real = f.dir / "KEEP/REAL.DAT";
  test::write_file(real, "precious");
  std::filesystem::create_symlink(real, dat());
  std::filesystem::permissions(f.dir.path(), std::filesystem::perms(0770));
  ASSERT_TRUE(f.start());
  f.take_output();
  EXPECT_EQ(f.service->save_stats(), dos::Error::access_denied);
  const std::string shown = f.take_output();
  EXPECT_NE(shown.find("  cannot save the statistics to ZYMLAN.DAT: a symbolic link in a directory others can "
                                 "write\r\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(test::read_file(real), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dat()));
  std::filesystem::permissions(f.dir.path(), std::filesystem::perms(0700));
}

TEST_F(StatsFileTest, ALinkedFileKeepsItsLinksAndPermissions) {
  test::make_dir(f.dir / "KEEP");
  const std::string real = f.dir / "KEEP/REAL.DAT";
  test::write_file(real, known_image());
  std::filesystem::permissions(real, std::filesystem::perms{0600});
  std::filesystem::create_symlink(real, dat());
  f.service->load_stats();
  zymlan::add_transfer(f.service->stats(), 3, 13, 1);
  ASSERT_EQ(f.service->save_stats(), dos::Error::none);
  EXPECT_TRUE(std::filesystem::is_symlink(dat()));
  EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(real).permissions()), 0600u);
  const std::string saved = test::read_file(real);
  ASSERT_EQ(saved.size(), 370u);
  EXPECT_NE(saved, known_image());
  EXPECT_EQ(test::list_dir(f.dir / "KEEP"), std::vector<std::string>{"REAL.DAT"});

  // A second name of the file keeps seeing every save.
  std::remove(dat().c_str());
  std::filesystem::create_hard_link(real, dat());
  zymlan::add_transfer(f.service->stats(), 3, 13, 1);
  ASSERT_EQ(f.service->save_stats(), dos::Error::none);
  EXPECT_NE(test::read_file(real), saved);
  EXPECT_EQ(test::read_file(real), test::read_file(dat()));
  EXPECT_EQ(std::filesystem::hard_link_count(real), 2u);
}

}  // namespace
