// kill -9 of the service at random moments while it copies: nothing a user
// sees is ever half-done.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/host_conditions.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned kSeed = 20261224;
constexpr int kRequests = 200;
constexpr size_t kMaxSize = size_t{50} << 20;

// Contents told apart by their first bytes and their length.
std::string content(size_t size, unsigned tag) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + tag * 7 + i / 4093) % 251);
  return out;
}

struct Fingerprint {
  size_t size;
  size_t hash;
  bool operator<(const Fingerprint& o) const { return size != o.size ? size < o.size : hash < o.hash; }
};

Fingerprint fingerprint(const std::string& data) { return {data.size(), std::hash<std::string>{}(data)}; }

TEST(KillTest, KilledAtRandomMomentsDuringCopiesLeavesNothingHalfDone) {
  // ZYMLAN_KILL_SEED tries other moments; a failure names the seed it ran with.
  const char* chosen = std::getenv("ZYMLAN_KILL_SEED");
  const unsigned seed = chosen ? static_cast<unsigned>(std::strtoul(chosen, nullptr, 10)) : kSeed;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  test::ScratchDir dir;
  for (const char* sub : {"req", "DL", "OUT"}) test::make_dir(dir / sub);
  const std::string req = dir / "req";

  // Origins of sizes spread over five decades, up to 50 MiB.
  std::vector<size_t> sizes = {0, 1, 65280, 65281, kMaxSize};
  std::uniform_real_distribution<double> decades(0.0, std::log(static_cast<double>(kMaxSize)));
  while (sizes.size() < 16) sizes.push_back(static_cast<size_t>(std::exp(decades(random))));
  std::set<Fingerprint> origins;
  for (size_t k = 0; k < sizes.size(); ++k) {
    const std::string data = content(sizes[k], static_cast<unsigned>(k));
    test::write_file(dir / ("DL/O" + std::to_string(k) + ".ZIP"), data);
    origins.insert(fingerprint(data));
  }
  // Destinations, most of them there already: a copy replaces them.
  constexpr int kDestinations = 24;
  std::map<std::string, Fingerprint> initial;
  for (int d = 0; d < kDestinations; ++d) {
    const std::string name = "D" + std::to_string(d) + ".ZIP";
    if (d % 4 == 0) continue;
    const std::string data = "initial " + name;
    test::write_file(dir / ("OUT/" + name), data);
    initial.emplace(name, fingerprint(data));
  }
  // A destination holds what it held, or a whole origin.
  auto whole = [&](const std::string& name) -> ::testing::AssertionResult {
    const std::string path = dir / ("OUT/" + name);
    if (!test::exists(path)) {
      if (!initial.count(name)) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << name << " is gone";
    }
    const Fingerprint f = fingerprint(test::read_file(path));
    const auto at = initial.find(name);
    if (origins.count(f) || (at != initial.end() && !(at->second < f) && !(f < at->second)))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " holds " << f.size << " bytes that are no whole copy";
  };
  auto temporaries = [&] {
    std::vector<std::string> out;
    for (const std::string& name : test::list_dir(dir / "OUT"))
      if (name.find(".$$2") != std::string::npos) out.push_back(name);
    return out;
  };

  test::RunOptions options;
  options.argv = {ZYMLAN_NO_WAIT_BIN, "R:\\", "/V", "/T0"};
  options.env = {"DOS_DRIVE_R=" + req, "DOS_DRIVE_W=" + dir.path()};
  options.cwd = dir.path();
  std::unique_ptr<test::Child> service;
  auto start = [&] {
    service = test::start_service(options, dir / "out", dir / "err");
    return service != nullptr;
  };
  ASSERT_TRUE(start());

  std::uniform_int_distribution<size_t> pick_origin(0, sizes.size() - 1);
  std::uniform_int_distribution<int> pick_destination(0, kDestinations - 1);
  std::bernoulli_distribution kill_now(0.3);
  std::uniform_int_distribution<int> kill_after_us(0, 150'000);
  int kills = 0;
  for (int i = 0; i < kRequests; ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    char line[3];
    std::snprintf(line, sizeof line, "%02d", i % 100);
    const std::string base = req + "/LAN" + line;
    const std::string destination = "D" + std::to_string(pick_destination(random)) + ".ZIP";
    const std::string copy =
        "COPY W:\\DL\\O" + std::to_string(pick_origin(random)) + ".ZIP W:\\OUT\\" + destination + "\r\n\r\ncrash test\r\n";
    ASSERT_TRUE(test::put_request(req, line, copy));

    if (kill_now(random)) {
      std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us(random)));
      service->send(test::kSigKill);
      ASSERT_TRUE(service->wait(20s).has_value());
      ++kills;
      // Acknowledged before the kill: its answer whole, or none.
      if (test::exists(base + ".RSP")) {
        EXPECT_EQ(test::read_file(base + ".RSP"), "ZYMLAN: Copy successful.");
      }
      EXPECT_TRUE(test::exists(base + ".ACK") || !test::exists(base + ".RSP"));
      EXPECT_TRUE(whole(destination));
      for (const std::string& name : temporaries()) {
        // Only a kill in the instant between naming a whole copy and
        // renaming it over the old destination leaves one, and whole.
        EXPECT_TRUE(origins.count(fingerprint(test::read_file(dir / ("OUT/" + name))))) << name << " is cut";
        std::remove((dir / ("OUT/" + name)).c_str());
      }
      const bool taken = !test::exists(base + ".REQ");
      ASSERT_TRUE(start());  // the killed one's lock is gone
      if (taken) {
        // Its acknowledgement and answer went as stale ones at the start.
        std::remove((base + ".ACK").c_str());
        continue;
      }
    }
    // Not yet taken, or no kill: it is answered.
    ASSERT_TRUE(test::eventually([&] { return test::exists(base + ".RSP"); }, 60s)) << test::read_file(dir / "out");
    EXPECT_EQ(test::read_file(base + ".RSP"), "ZYMLAN: Copy successful.");
    EXPECT_TRUE(whole(destination));
    std::remove((base + ".RSP").c_str());
    std::remove((base + ".ACK").c_str());
  }
  service->send(test::kSigTerm);
  ASSERT_TRUE(service->wait(20s).has_value());
  EXPECT_GT(kills, 20);
  for (int d = 0; d < kDestinations; ++d) EXPECT_TRUE(whole("D" + std::to_string(d) + ".ZIP"));
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

}  // namespace
