// The cost of swapping: run_command("true") with swap_setting 0 (the
// command interpreter through system()) against each swap store, with a
// 64 KiB main block, medians over `runs` runs of each in turn.
//   swap_bench [runs] [main block KiB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dos/machine.h"
#include "launcher/launcher.h"
#include "launcher/swap_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int kib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 64;
  dos::MachineOptions options = dos::Machine::host_options();
  options.raw_terminal = false;
  options.keyboard = {dos::bios::KeyboardOptions::Source::none, -1, false, 50};
  options.arena.program_paragraphs = static_cast<uint16_t>(kib * 64 + zymlan::launcher::kResidentParagraphs);
  dos::Machine machine(std::move(options));
  zymlan::launcher::Launcher launcher(machine, {});

  struct Way {
    const char* name;
    uint16_t setting;
    std::vector<double> ms;
  };
  std::vector<Way> ways = {{"swapping off", 0, {}}, {"EMS", 0x0001, {}}, {"XMS", 0x0002, {}}, {"file", 0x0004, {}}};
  for (int i = 0; i < runs; ++i) {
    for (Way& way : ways) {
      launcher.state().swap_setting = way.setting;
      const Clock::time_point start = Clock::now();
      const uint16_t result = launcher.run_command("true");
      if (result != 0) {
        std::fprintf(stderr, "%s: result %04X\n", way.name, result);
        return 1;
      }
      way.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  const double off = median_ms(ways[0].ms);
  std::printf("run_command(\"true\"), %d KiB main block, median of %d runs\n", kib, runs);
  for (const Way& way : ways) {
    const double ms = median_ms(way.ms);
    if (way.setting == 0) {
      std::printf("  %-13s %7.3f ms\n", way.name, ms);
    } else {
      std::printf("  %-13s %7.3f ms  overhead %+7.3f ms\n", way.name, ms, ms - off);
    }
  }
  return 0;
}
