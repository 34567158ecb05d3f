// CPU time of one idle poll of the service (the loop at /T0: keyboard,
// search of the request directory, clock) with 0, 1,000 and 100,000
// unrelated 8.3 names in the request directory, against a stat() of that
// directory, the least a poll can do to learn that nothing came. The
// directory is left quiet first, as a real one is between requests.
//   idle_poll_bench [polls] [file counts...]
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dos/file_system.h"
#include "dos/machine.h"
#include "screen/console.h"
#include "service/service.h"

namespace {

double cpu_seconds() {
  rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A console that keeps nothing: the clock of a terminal, written only when
// its text changes.
class NullConsole : public zymlan::screen::Console {
 public:
  bool is_terminal() const override { return true; }

 protected:
  void put(std::string_view) override {}
};

struct Figures {
  double poll_us;
  double stat_us;
};

Figures measure(const std::string& base, int files, int polls) {
  const std::string req = base + "/req" + std::to_string(files);
  std::filesystem::create_directory(req);
  bench::make_files(req, files);

  dos::MachineOptions options;
  options.host_env = {"DOS_DRIVE_R=" + req};
  options.host_cwd = base;
  options.watch_directories = true;  // as the service's own machine
  dos::Machine machine(std::move(options));
  NullConsole console;
  zymlan::screen::Screen screen(machine, console, [&machine] { return machine.clock().milliseconds(); });
  zymlan::Service service(machine, screen);
  if (!service.start({"R:\\", "/V", "/T0"})) std::exit(1);
  // The service's start changed the directory too (its lock file).
  ::sleep(dos::host::Directories::kQuietSeconds + 1);
  for (int i = 0; i < 3; ++i) service.poll();  // the listing read and kept

  double start = cpu_seconds();
  for (int i = 0; i < polls; ++i) {
    if (service.poll()) std::exit(1);
  }
  const double poll_us = (cpu_seconds() - start) * 1e6 / polls;

  start = cpu_seconds();
  struct stat st {};
  for (int i = 0; i < polls; ++i) ::stat(req.c_str(), &st);
  const double stat_us = (cpu_seconds() - start) * 1e6 / polls;
  return {poll_us, stat_us};
}

}  // namespace

int main(int argc, char** argv) {
  const int polls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {0, 1000, 100000};

  char pattern[] = "/tmp/zymbench-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (!made) return 1;
  const std::string base = made;
  std::printf("%d polls each, CPU time (getrusage)\n", polls);
  for (int files : counts) {
    const Figures f = measure(base, files, polls);
    std::printf("%7d files: %8.2f us per idle poll, stat() of the directory %5.2f us, ratio %6.1f  (target < 20 us)\n",
                files, f.poll_us, f.stat_us, f.poll_us / f.stat_us);
  }
  std::filesystem::remove_all(base);
  return 0;
}
