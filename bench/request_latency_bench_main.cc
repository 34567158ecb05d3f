// How long a STATS request written on this host waits for its answer from
// the service at /T1, against the one second that the service must wait
// after marking the line busy. The requests arrive at spread-out moments of
// the poll interval; the figure is the median.
//   request_latency_bench zymlan-program [requests]
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

using bench::Clock;
using bench::exists;
using bench::write_file;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: request_latency_bench zymlan-program [requests]\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]);
  const int requests = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

  char pattern[] = "/tmp/zymbench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string base = pattern;
  const std::string req = base + "/req";
  std::filesystem::create_directory(req);

  const pid_t pid = bench::start({program, "R:\\", "/V", "/T1"}, bench::environment_with({"DOS_DRIVE_R=" + req}),
                                 base, base + "/out.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // started and polling

  std::vector<double> seconds;
  for (int i = 0; i < requests; ++i) {
    // Spread over the interval: the golden ratio's fractions of a second.
    const double phase = 0.1 + std::fmod(i * 0.6180339887, 1.0);
    std::this_thread::sleep_for(std::chrono::duration<double>(phase));
    write_file(req + "/LAN05.TMP", "STATS\r\n");
    const Clock::time_point start = Clock::now();
    ::rename((req + "/LAN05.TMP").c_str(), (req + "/LAN05.REQ").c_str());
    while (!exists(req + "/LAN05.RSP")) {
      if (Clock::now() - start > std::chrono::seconds(10)) {
        std::fprintf(stderr, "no answer within 10 s\n");
        bench::stop(pid);
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    std::remove((req + "/LAN05.RSP").c_str());
    std::remove((req + "/LAN05.ACK").c_str());
  }
  bench::stop(pid);
  std::filesystem::remove_all(base);

  std::sort(seconds.begin(), seconds.end());
  const double median = bench::median(seconds);
  std::printf("%d STATS requests at /T1: median %.4f s, fastest %.4f s, slowest %.4f s\n", requests, median,
              seconds.front(), seconds.back());
  std::printf("against the 1 s busy wait: ratio %.4f, %.1f ms over it (target 1.005, 5 ms)\n", median / 1.0,
              (median - 1.0) * 1000);
  return 0;
}
