// What a request costs the service as the directories it works in fill up:
// STATS requests with N other files in the request directory, and COPY
// requests of 4 KiB into a destination directory of N other files, at /T1.
// For each: the median time from the request's arrival to its answer, and
// the service's CPU time per request less what it spends idle in as long.
//   lookups_bench zymlan-program [requests] [file counts...]
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

using bench::Clock;
using bench::cpu_seconds;
using bench::exists;
using bench::peak_kb;
using bench::write_file;

struct Figures {
  double latency = 0;    // median seconds from arrival to answer
  double cpu_ms = 0;     // median CPU per request, idle share taken off
  double first_ms = 0;   // the first request's (it may read the directory)
  double idle_ms_s = 0;  // idle CPU per second
  long peak_kb = 0;      // resident set at its largest
};

Figures measure(const std::string& program, const std::string& base, int others, bool copy, int requests) {
  const std::string req = base + "/req";
  const std::string out = base + "/out";
  std::filesystem::create_directories(req);
  bench::make_files(copy ? out : req, others);
  std::filesystem::create_directories(out);
  write_file(base + "/origin.bin", std::string(4096, 'x'));

  const pid_t pid = bench::start({program, "R:\\", "/V", "/T1"},
                                 bench::environment_with({"DOS_DRIVE_R=" + req, "DOS_DRIVE_W=" + base}), base,
                                 "/dev/null");
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // started, and its directories quiet

  Figures f;
  const double idle_start = cpu_seconds(pid);
  const Clock::time_point idle_from = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  f.idle_ms_s = (cpu_seconds(pid) - idle_start) * 1000 / std::chrono::duration<double>(Clock::now() - idle_from).count();

  std::vector<double> latencies;
  std::vector<double> cpu_ms;
  for (int i = 0; i < requests; ++i) {
    const double phase = 0.1 + std::fmod(i * 0.6180339887, 1.0);
    std::this_thread::sleep_for(std::chrono::duration<double>(phase));
    write_file(req + "/LAN05.TMP", copy ? "COPY W:\\ORIGIN.BIN W:\\OUT\\COPY" + std::to_string(i) + ".BIN\r\n"
                                        : std::string("STATS\r\n"));
    const double cpu_before = cpu_seconds(pid);
    const Clock::time_point start = Clock::now();
    ::rename((req + "/LAN05.TMP").c_str(), (req + "/LAN05.REQ").c_str());
    while (!exists(req + "/LAN05.RSP")) {
      if (Clock::now() - start > std::chrono::seconds(20)) {
        std::fprintf(stderr, "no answer within 20 s\n");
        bench::stop(pid);
        std::exit(1);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    // The busy marker goes after the answer: wait for the request's end.
    while (exists(req + "/ZYMLAN05.BSY")) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    cpu_ms.push_back((cpu_seconds(pid) - cpu_before) * 1000 - f.idle_ms_s * spent);
    latencies.push_back(took);
    std::remove((req + "/LAN05.RSP").c_str());
    std::remove((req + "/LAN05.ACK").c_str());
    if (copy) std::remove((out + "/COPY" + std::to_string(i) + ".BIN").c_str());
  }
  f.peak_kb = peak_kb(pid);
  bench::stop(pid);
  f.latency = bench::median(latencies);
  f.first_ms = cpu_ms.front();
  f.cpu_ms = bench::median(cpu_ms);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lookups_bench zymlan-program [requests] [file counts...]\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]);
  const int requests = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {0, 1000, 10000, 100000};

  std::printf("%d requests each at /T1: medians; CPU per request less the idle CPU of as long, the first\n"
              "request's apart (the first look at a directory reads it)\n", requests);
  std::printf("%8s  %11s %16s  %11s %16s  %10s  %s\n", "files", "STATS", "CPU (first)", "COPY", "CPU (first)",
              "idle CPU/s", "peak RSS");
  for (int others : counts) {
    Figures stats{}, copy{};
    for (bool is_copy : {false, true}) {
      char pattern[] = "/tmp/zymbench-XXXXXX";
      if (!::mkdtemp(pattern)) return 1;
      (is_copy ? copy : stats) = measure(program, pattern, others, is_copy, requests);
      std::filesystem::remove_all(pattern);
    }
    std::printf("%8d  %9.4f s %6.2f (%5.1f) ms  %9.4f s %6.2f (%5.1f) ms  %7.3f ms  %ld kB\n", others,
                stats.latency, stats.cpu_ms, stats.first_ms, copy.latency, copy.cpu_ms, copy.first_ms, stats.idle_ms_s,
                std::max(stats.peak_kb, copy.peak_kb));
  }
  return 0;
}
