// The wait between polls: a request written on this host ends it at once,
// wherever the request directory is now; the hourly actions count the time
// waited, not the wake-ups. And the search of the loop: each request is
// carried out once, however it arrives.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "dos/host/faulty_host.h"
#include "dos/machine.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "service/service.h"
#include "tests/support/scratch.h"
#include "tests/support/service_fixture.h"

namespace {

using test::exists;

// A clock whose seconds stand still for a given number of reads and then
// move one second at each read: a timed wait of /T1 then lasts one interval,
// and a wait that no wake-up ends cannot hold the test for long.
class TestClock : public dos::Clock {
 public:
  dos::DateTime now() override { return {2026, 12, 22, 9, 5, 7, 0}; }
  int64_t seconds() override {
    if (still_reads_ > 0) {
      --still_reads_;
      return seconds_;
    }
    return seconds_++;
  }
  // Its seconds move with reads, not with time: a wait sleeps a moment.
  int64_t ms_until(int64_t second) override { return seconds_ >= second ? 0 : 1; }
  int64_t milliseconds() override { return seconds_ * 1000; }
  void stand_still_for(int reads) { still_reads_ = reads; }
  int64_t moved() const { return seconds_ - kStart; }

 private:
  static constexpr int64_t kStart = 1000;
  int64_t seconds_ = kStart;
  int still_reads_ = 0;
};

// A service on drive R, with the host's clock and the real host unless
// given others.
struct Waiting {
  explicit Waiting(std::unique_ptr<dos::Clock> clock = nullptr, std::shared_ptr<dos::host::Host> host = nullptr) {
    test::make_dir(req);
    test::make_dir(elsewhere);
    dos::MachineOptions options;
    options.host = host;
    options.host_env = {"DOS_DRIVE_R=" + req};
    options.host_cwd = dir.path();
    options.clock = std::move(clock);
    machine = std::make_unique<dos::Machine>(std::move(options));
    screen = std::make_unique<zymlan::screen::Screen>(*machine, console, [this] { return machine->clock().milliseconds(); });
    service = std::make_unique<zymlan::Service>(*machine, *screen);
    service->busy_wait = std::chrono::milliseconds(0);
  }

  // Seconds from writing a STATS request into `host_dir`, a moment after
  // the service began to wait, to its answer.
  double answer_time(const std::string& host_dir) {
    const auto begin = std::chrono::steady_clock::now();
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      test::write_file(host_dir + "/LAN05.REQ", "STATS\r\n");
    });
    while (!exists(host_dir + "/LAN05.RSP") &&
           std::chrono::steady_clock::now() - begin < std::chrono::seconds(12)) {
      EXPECT_FALSE(service->poll().has_value());
    }
    writer.join();
    EXPECT_TRUE(exists(host_dir + "/LAN05.RSP"));
    std::remove((host_dir + "/LAN05.RSP").c_str());
    std::remove((host_dir + "/LAN05.ACK").c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }

  test::ScratchDir dir;
  std::string req = dir / "req";
  std::string elsewhere = dir / "elsewhere";
  std::unique_ptr<dos::Machine> machine;
  zymlan::screen::StringConsole console{true};
  std::unique_ptr<zymlan::screen::Screen> screen;
  std::unique_ptr<zymlan::Service> service;
};

// The wait of /T5 lasts at least 4 seconds by the clock: an answer well
// before that came from the wake-up.
TEST(PollWaitTest, ARequestWrittenDuringTheWaitIsAnsweredBeforeTheIntervalIsUp) {
  Waiting w;
  ASSERT_TRUE(w.service->start({"R:\\", "/V", "/T5"}));
  EXPECT_LT(w.answer_time(w.req), 3.0);

  // The directory removed and made again: the new one is watched.
  std::filesystem::remove_all(w.req);
  test::make_dir(w.req);
  EXPECT_LT(w.answer_time(w.req), 3.0);

  // The drive now names another directory.
  w.machine->drives().map('R', w.elsewhere);
  EXPECT_LT(w.answer_time(w.elsewhere), 3.0);
}

// With no terminal nothing but the due poll, a request or a signal can end
// the wait, so an idle wait is one sleep, not a tick of wake-ups.
TEST(PollWaitTest, AnIdleWaitSleepsUntilThePollIsDue) {
  auto host = std::make_shared<dos::host::FaultyHost>();
  Waiting w(nullptr, host);
  ASSERT_TRUE(w.service->start({"R:\\", "/V", "/T2"}));
  ASSERT_FALSE(w.service->poll().has_value());  // the first look, at once
  const int sleeps = host->count(dos::host::Call::poll);
  ASSERT_FALSE(w.service->poll().has_value());
  // One sleep, and at most one more where the first woke a moment early.
  EXPECT_LE(host->count(dos::host::Call::poll) - sleeps, 2);
}

TEST(PollWaitTest, TheHourlySaveComesAfter3601IntervalsOfWaitingNotWakeUps) {
  auto owned = std::make_unique<TestClock>();
  TestClock& clock = *owned;
  clock.stand_still_for(1 << 30);
  Waiting w(std::move(owned));
  ASSERT_TRUE(w.service->start({"R:\\", "/V", "/T1"}));
  const std::string saved = w.dir / "ZYMLAN.DAT";

  // Names that may be requests, arriving while no time passes, end every
  // wait at once (a directory of such a name is none, so nothing runs).
  for (int i = 0; i < 4000; ++i) {
    test::make_dir(w.req + "/LAN77.REQ");
    clock.stand_still_for(12);
    ASSERT_FALSE(w.service->poll().has_value());
    ASSERT_EQ(clock.moved(), 0) << "a wait was not ended by the arrival, poll " << i;
    std::filesystem::remove(w.req + "/LAN77.REQ");
  }
  EXPECT_FALSE(exists(saved));

  clock.stand_still_for(0);
  for (int i = 0; i < 3600; ++i) ASSERT_FALSE(w.service->poll().has_value());
  EXPECT_FALSE(exists(saved));
  ASSERT_FALSE(w.service->poll().has_value());
  EXPECT_TRUE(exists(saved));
}

TEST(RequestSearchTest, EachRequestIsCarriedOutOnceHoweverItArrives) {
  test::ServiceFixture f;
  ASSERT_TRUE(f.start());
  auto carried_out = [&f] {
    const std::string out = f.take_output();
    int n = 0;
    for (size_t at = out.find("Processing"); at != std::string::npos; at = out.find("Processing", at + 1)) ++n;
    return n;
  };
  auto gone = [&f](const char* name) { std::filesystem::remove(f.req + "/" + name); };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"created", [&] { f.request("LAN05.REQ", "STATS\r\n"); }},
      {"renamed in", [&] {
         f.request("LAN06.TMP", "STATS\r\n");
         std::filesystem::rename(f.req + "/LAN06.TMP", f.req + "/LAN06.REQ");
       }},
      {"re-created in another case", [&] {
         gone("LAN05.ACK");
         gone("LAN05.RSP");
         f.request("lan05.req", "STATS\r\n");
       }},
      {"arriving while the events overflow", [&] {
         for (int i = 0; i < 20000; ++i) {
           if (i == 10000) f.request("LAN07.REQ", "STATS\r\n");
           test::write_file(f.req + "/F" + std::to_string(100000 + i), "");
         }
       }},
  };
  ASSERT_FALSE(f.poll().has_value());
  for (const Step& step : steps) {
    step.change();
    ASSERT_FALSE(f.poll().has_value());
    EXPECT_EQ(carried_out(), 1) << step.what;
    const int listings = f.host->count(dos::host::Call::list, f.req);
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(f.poll().has_value());
    EXPECT_EQ(carried_out(), 0) << step.what;
    EXPECT_EQ(f.host->count(dos::host::Call::list, f.req), listings) << "polls read the directory, " << step.what;
  }
  EXPECT_TRUE(exists(f.req + "/LAN07.RSP"));
}

}  // namespace
