// What the number of other files in a directory costs the service at /T1,
// in one run: for 0, 1,000, 10,000 and 100,000 other files in the request
// directory, a STATS request's time from being written to its answer
// (median) and the service's CPU time a request (all it spent over the
// requests, the looks at the directory after each one included); for as
// many files in a COPY's destination directory, the request directory
// empty, the same of a 4 KiB COPY; the service's CPU time a second while
// idle, against a loop that sleeps a second and stats the directory; and
// DIR of 10,000 or more files through COMMAND.COM into a file, as a DOS
// request runs it, against `ls -l` into a file.
//   directory_size_bench zymlan-program command-com [stats] [copies] [counts...]
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

using bench::Clock;
using bench::cpu_seconds;
using bench::make_files;
using bench::median;
using bench::seconds_since;
using bench::start;
using bench::stop;
using bench::write_file;

// Every sample, for a look at the spread: "STATS 0: 1.0012 1.0020 ...".
void show_samples(const char* what, int files, const std::vector<double>& values, double unit) {
  std::fprintf(stderr, "%s %d:", what, files);
  for (double v : values) std::fprintf(stderr, " %.4f", v * unit);
  std::fprintf(stderr, "\n");
}

struct Run {
  double wall = 0;
  double cpu = 0;
};

Run run_to_end(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
               const std::string& out) {
  const Clock::time_point begin = Clock::now();
  const pid_t pid = start(argv, env, cwd, out);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run r;
  r.wall = seconds_since(begin);
  r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return r;
}

// Names arriving in and leaving one directory, told by inotify.
class Arrivals {
 public:
  explicit Arrivals(const std::string& dir) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || ::inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CREATE | IN_DELETE) < 0) {
      std::perror("inotify");
      std::exit(1);
    }
  }
  ~Arrivals() { ::close(fd_); }

  // Waits until `name` arrives (or, with `leaving`, is deleted); false
  // after 10 seconds. Events before it are used up; those after it wait.
  bool wait_for(const std::string& name, bool leaving = false) {
    const Clock::time_point begin = Clock::now();
    for (;;) {
      while (!seen_.empty()) {
        const Event e = seen_.front();
        seen_.pop_front();
        if (e.name == name && e.left == leaving) return true;
      }
      if (seconds_since(begin) >= 10) return false;
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, 100);
      alignas(inotify_event) std::array<char, 65536> buffer{};
      for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
          const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
          if (e->len > 0) seen_.push_back({e->name, (e->mask & IN_DELETE) != 0});
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
    }
  }

 private:
  struct Event {
    std::string name;
    bool left = false;
  };
  int fd_ = -1;
  std::deque<Event> seen_;
};

struct Figures {
  int files = 0;
  double stats_latency = 0;
  double stats_cpu = 0;
  double copy_cpu = 0;
  double copy_latency = 0;
  double idle_cpu = 0;  // seconds a second
  double peer_idle_cpu = 0;
};

// A loop that sleeps a second and stats the directory: the least an idle
// poll at /T1 can cost.
pid_t start_sleeping_peer(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct stat st {};
    for (;;) {
      ::sleep(1);
      ::stat(dir.c_str(), &st);
    }
  }
  return pid;
}

// One request: written as LAN05.TMP, renamed into place; its latency to
// the answer and the service's CPU time up to the removal of its busy
// marker.
bool one_request(pid_t service, Arrivals& arrivals, const std::string& req, const std::string& text, double& latency,
                 double& cpu) {
  write_file(req + "/LAN05.TMP", text);
  const double cpu_before = cpu_seconds(service);
  const Clock::time_point begin = Clock::now();
  ::rename((req + "/LAN05.TMP").c_str(), (req + "/LAN05.REQ").c_str());
  if (!arrivals.wait_for("LAN05.RSP")) return false;
  latency = seconds_since(begin);
  if (!arrivals.wait_for("ZYMLAN05.BSY", true)) return false;
  cpu = cpu_seconds(service) - cpu_before;
  std::remove((req + "/LAN05.RSP").c_str());
  std::remove((req + "/LAN05.ACK").c_str());
  return true;
}

Figures measure(const std::string& zymlan, const std::string& base, int files, int stats, int copies) {
  Figures f;
  f.files = files;
  const std::string top = base + "/n" + std::to_string(files);
  const std::string req = top + "/req";
  // Host names in lower case, as a Linux share has them; the board's DOS
  // paths are in upper case.
  const std::string dl = top + "/dl";
  make_files(req, files);
  make_files(dl, files);
  std::filesystem::create_directories(top + "/src");
  write_file(top + "/src/f4k.bin", std::string(4096, 'x'));
  // Quiet, as a directory is between requests.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  // Each phase has a service of its own: the STATS requests in a request
  // directory with the other files, the copies in an empty one, so that
  // the copies' figures are the destination directory's alone.
  auto start_service = [&](const std::string& request_dir) {
    const std::vector<std::string> env = bench::environment_with({"DOS_DRIVE_R=" + request_dir, "DOS_DRIVE_D=" + top});
    const pid_t pid = start({zymlan, "R:\\", "/V", "/T1"}, env, top, request_dir + ".out");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // started, first looks made
    return pid;
  };
  pid_t service = start_service(req);

  // Idle, with the sleeping loop beside it over the same seconds.
  const pid_t peer = start_sleeping_peer(req);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double idle_from = cpu_seconds(service);
  const double peer_from = cpu_seconds(peer);
  const Clock::time_point idle_begin = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double idle_seconds = seconds_since(idle_begin);
  f.idle_cpu = (cpu_seconds(service) - idle_from) / idle_seconds;
  f.peer_idle_cpu = (cpu_seconds(peer) - peer_from) / idle_seconds;
  stop(peer);

  // A request's CPU time is all the service spends from its start to the
  // next one's, the looks at the directory that follow it too, so it is
  // taken over the whole phase; each one's own, up to the removal of its
  // busy marker, is shown beside.
  std::vector<double> latencies, cpus;
  double phase_from = cpu_seconds(service);
  {
    Arrivals arrivals(req);
    for (int i = 0; i < stats; ++i) {
      // Spread over the interval: the golden ratio's fractions of a second.
      std::this_thread::sleep_for(std::chrono::duration<double>(0.1 + std::fmod(i * 0.6180339887, 1.0)));
      double latency = 0, cpu = 0;
      if (!one_request(service, arrivals, req, "STATS\r\n", latency, cpu)) {
        std::fprintf(stderr, "%d files: no answer to STATS within 10 s\n", files);
        stop(service);
        std::exit(1);
      }
      latencies.push_back(latency);
      cpus.push_back(cpu);
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the looks after the last one
  f.stats_cpu = (cpu_seconds(service) - phase_from) / stats;
  stop(service);
  show_samples("STATS latency (s), files", files, latencies, 1);
  show_samples("STATS CPU up to its busy marker's removal (ms), files", files, cpus, 1e3);
  f.stats_latency = median(latencies);

  const std::string creq = top + "/creq";
  std::filesystem::create_directories(creq);
  service = start_service(creq);
  latencies.clear();
  cpus.clear();
  phase_from = cpu_seconds(service);
  {
    Arrivals arrivals(creq);
    for (int i = 0; i < copies; ++i) {
      std::this_thread::sleep_for(std::chrono::duration<double>(0.1 + std::fmod(i * 0.6180339887, 1.0)));
      char name[16];
      std::snprintf(name, sizeof name, "C%07d.BIN", i);
      const std::string line = "COPY D:\\SRC\\F4K.BIN D:\\DL\\" + std::string(name) + "\r\n\r\nbench\r\n";
      double latency = 0, cpu = 0;
      if (!one_request(service, arrivals, creq, line, latency, cpu) || !std::filesystem::exists(dl + "/" + name)) {
        std::fprintf(stderr, "%d files: COPY not done within 10 s\n", files);
        stop(service);
        std::exit(1);
      }
      std::remove((dl + "/" + name).c_str());
      latencies.push_back(latency);
      cpus.push_back(cpu);
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  f.copy_cpu = (cpu_seconds(service) - phase_from) / copies;
  stop(service);
  show_samples("COPY latency (s), files", files, latencies, 1);
  show_samples("COPY CPU up to its busy marker's removal (ms), files", files, cpus, 1e3);
  f.copy_latency = median(latencies);
  return f;
}

// DIR of `files` files through COMMAND.COM /c into a file, against ls -l
// into a file: medians of `runs` alternate runs.
void compare_dir(const std::string& command_com, const std::string& base, int files, int runs) {
  const std::string top = base + "/n" + std::to_string(files);
  const std::string dl = top + "/dl";
  const std::vector<std::string> env = bench::environment_with({"DOS_DRIVE_D=" + top});
  std::vector<double> dir_wall, dir_cpu, ls_wall, ls_cpu;
  for (int i = 0; i < runs; ++i) {
    Run d = run_to_end({command_com, "/c", "DIR D:\\DL"}, env, top, top + "/dir.txt");
    Run l = run_to_end({"ls", "-l", dl}, env, top, top + "/ls.txt");
    dir_wall.push_back(d.wall);
    dir_cpu.push_back(d.cpu);
    ls_wall.push_back(l.wall);
    ls_cpu.push_back(l.cpu);
  }
  const double dw = median(dir_wall), lw = median(ls_wall);
  std::printf("DOS DIR of %d files into a file (COMMAND.COM /c DIR, median of %d): %.1f ms (CPU %.1f ms); "
              "ls -l %.1f ms (CPU %.1f ms): ratio %.2f  (target at most 1.1)\n",
              files, runs, dw * 1e3, median(dir_cpu) * 1e3, lw * 1e3, median(ls_cpu) * 1e3, dw / lw);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: directory_size_bench zymlan-program command-com [stats] [copies] [counts...]\n");
    return 2;
  }
  const std::string zymlan = std::filesystem::absolute(argv[1]);
  const std::string command_com = std::filesystem::absolute(argv[2]);
  const int stats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
  const int copies = argc > 4 ? std::max(1, std::atoi(argv[4])) : 10;
  std::vector<int> counts;
  for (int i = 5; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {0, 1000, 10000, 100000};

  char pattern[] = "/tmp/zymbench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string base = pattern;
  std::vector<Figures> table;
  for (int files : counts) table.push_back(measure(zymlan, base, files, stats, copies));

  std::printf("\n| other files in the directory | STATS answered after it was written (median of %d) | CPU per STATS (mean) "
              "| COPY of 4 KiB into a destination directory that size: CPU (mean) | its latency (median of %d) "
              "| idle CPU a second | a loop that sleeps 1 s and stats the directory |\n",
              stats, copies);
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Figures& f : table) {
    std::printf("| %d | %.4f s | %.2f ms | %.2f ms | %.4f s | %.0f us | %.0f us |\n", f.files, f.stats_latency,
                f.stats_cpu * 1e3, f.copy_cpu * 1e3, f.copy_latency, f.idle_cpu * 1e6, f.peer_idle_cpu * 1e6);
  }
  std::printf("\n(targets: STATS within 1.005 s and under 2 ms of CPU; COPY into the largest directory within 1.5x "
              "its CPU into the smallest; idle under 100 us a second)\n");
  if (table.size() > 1 && table.front().copy_cpu > 0) {
    std::printf("COPY CPU into %d files against %d: ratio %.2f\n", table.back().files, table.front().files,
                table.back().copy_cpu / table.front().copy_cpu);
  }
  for (int files : counts) {
    if (files >= 10000) compare_dir(command_com, base, files, 11);
  }
  std::filesystem::remove_all(base);
  return 0;
}
