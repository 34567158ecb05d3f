// The STATS and RESET requests: the report and what RESET saves.
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "service/transfer_stats.h"
#include "tests/support/service_fixture.h"

namespace {

TEST(StatsReportTest, StatsAndResetAnswers) {
  test::ServiceFixture f;
  ASSERT_TRUE(f.start({"R:\\", "W:\\ZYM.LOG", "/V", "/T0"}));
  f.request("LAN05.REQ", "stats\r\n\r\nreport\r\n");
  f.poll();
  EXPECT_EQ(test::read_file(f.req + "/LAN05.RSP"),
            " Transfer Statistics From 12/22/26 at 09:05:07 to 12/22/26 at 09:05:07\r\n\r\n"
            " drive       files         bytes       seconds     bytes/sec\r\n\r\n"
            "\r\n****             0             0             0             0\r\n \r\n");
  zymlan::add_transfer(f.service->stats(), 3, 987, 5);
  zymlan::add_transfer(f.service->stats(), zymlan::OTHER_SLOT, 10, 1);
  f.clock->set({2027, 1, 2, 3, 4, 5, 0});
  f.request("LAN06.REQ", "STATS\r\n");
  f.poll();
  EXPECT_EQ(test::read_file(f.req + "/LAN06.RSP"),
            " Transfer Statistics From 12/22/26 at 09:05:07 to 01/02/27 at 03:04:05\r\n\r\n"
            " drive       files         bytes       seconds     bytes/sec\r\n\r\n"
            "   D             1           987             5           197\r\n"
            "   ?             1            10             1            10\r\n"
            "\r\n****             2           997             6           166\r\n \r\n");

  f.request("LAN07.REQ", "RESET\r\n");
  f.poll();
  EXPECT_EQ(test::read_file(f.req + "/LAN07.RSP"), "ZYMLAN statistics: reset complete.");
  zymlan::TransferStats saved;
  std::string image = test::read_file(f.dir / "ZYMLAN.DAT");
  zymlan::decode_stats(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()), saved);
  EXPECT_EQ(saved.files[zymlan::TOTAL_SLOT], 0.0f);
  EXPECT_EQ(zymlan::field_text(saved.from_time), "03:04:05");

  std::string log = test::read_file(f.dir / "ZYM.LOG");
  EXPECT_NE(log.find("00 12/22/26 09:05:07 Startup ZYMLAN v1.00\r\n"), std::string::npos);
  EXPECT_NE(log.find("05 12/22/26 09:05:07 STATS\r\n"), std::string::npos);
  EXPECT_NE(log.find("07 01/02/27 03:04:05 RESET\r\n"), std::string::npos);
}

TEST(StatsReportTest, ResetStaysInForceWithoutAnAnswer) {
  test::ServiceFixture f;
  ASSERT_TRUE(f.start());
  zymlan::add_transfer(f.service->stats(), 3, 987, 5);
  test::make_dir(f.req + "/LAN05.$$3");  // the response temporary cannot be made
  f.request("LAN05.REQ", "RESET\r\n");
  f.poll();
  EXPECT_NE(f.take_output().find("  cannot open R:\\LAN05.$$3 for output.\r\n"), std::string::npos);
  EXPECT_FALSE(test::exists(f.req + "/LAN05.RSP"));
  EXPECT_EQ(test::read_file(f.dir / "ZYMLAN.DAT").substr(34 + 12, 4), std::string(4, '\0'));
}

}  // namespace
