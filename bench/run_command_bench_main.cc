// Extra time of dos::system("prog args"), which runs Z:\COMMAND.COM /c, over
// starting the same host program directly with posix_spawn and waiting for
// it. Runs both in turn, `runs` times each, and prints the medians. Then
// the interpreter against the host's: `COMMAND.COM /c prog args` against
// `sh -c '/host/path/prog args; :'` (the `; :` keeps sh from handing itself
// over to the program) and against `sh -c 'prog args; :'`, which searches
// PATH as the interpreter does, started the same way, in turns. A program
// that is not along PATH is looked for by both, in vain ("Bad command or
// file name", "not found"). Every run's output goes to /dev/null.
//   run_command_bench [runs] [program] [arguments...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/machine.h"
#include "dos/process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// The host file that a bare program name stands for, along the host PATH.
std::string host_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  size_t at = 0;
  while (at <= list.size()) {
    size_t colon = list.find(':', at);
    std::string dir = list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return {};
}

double spawn_directly_ms(const std::string& program, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  ::posix_spawn_file_actions_init(&quiet);
  ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double system_ms(dos::Machine& machine, const std::string& line) {
  const Clock::time_point start = Clock::now();
  if (dos::system(machine, line) < 0) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Medians {
  double first;
  double second;
};

// Runs the two in turn `runs` times; the medians of each, or nothing when a
// run failed to start.
template <typename First, typename Second>
std::optional<Medians> paired(int runs, First first, Second second) {
  std::vector<double> a;
  std::vector<double> b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(first());
    b.push_back(second());
    if (a.back() < 0 || b.back() < 0) {
      std::fprintf(stderr, "a run failed to start\n");
      return std::nullopt;
    }
  }
  return Medians{median_ms(a), median_ms(b)};
}

// Runs each in turn `runs` times, the first of a turn changing from turn to
// turn; the medians, or nothing when a run failed to start.
std::optional<std::vector<double>> in_turns(int runs, const std::vector<std::function<double()>>& starts) {
  std::vector<std::vector<double>> samples(starts.size());
  for (int i = 0; i < runs; ++i) {
    for (size_t k = 0; k < starts.size(); ++k) {
      const size_t which = (k + static_cast<size_t>(i)) % starts.size();
      samples[which].push_back(starts[which]());
      if (samples[which].back() < 0) {
        std::fprintf(stderr, "a run failed to start\n");
        return std::nullopt;
      }
    }
  }
  std::vector<double> out;
  for (std::vector<double>& s : samples) out.push_back(median_ms(std::move(s)));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::string name = argc > 2 ? argv[2] : "true";
  std::vector<std::string> args{name};
  std::string line = name;
  for (int i = 3; i < argc; ++i) {
    args.emplace_back(argv[i]);
    line += ' ';
    line += argv[i];
  }
  const std::string program = host_program(name);

  dos::MachineOptions options = dos::Machine::host_options();
  options.keyboard = dos::bios::KeyboardOptions{dos::bios::KeyboardOptions::Source::none, -1, false, 0};
  options.raw_terminal = false;
  dos::Machine machine(std::move(options));
  const std::string interpreter = machine.drives().host_root(dos::Drives::kBuiltinDrive).value_or("") + "/COMMAND.COM";
  std::string tail;
  for (size_t i = 1; i < args.size(); ++i) tail += " " + args[i];

  if (program.empty()) {
    // Looked for along PATH by both, and not found.
    const std::optional<std::vector<double>> shells =
        in_turns(runs, {[&] { return spawn_directly_ms(interpreter, {"COMMAND.COM", "/c", line}); },
                        [&] { return spawn_directly_ms("/bin/sh", {"sh", "-c", line + "; :"}); }});
    if (!shells) return 1;
    std::printf("runs: %d  program: %s, not along PATH\n", runs, name.c_str());
    std::printf("COMMAND.COM /c %s: %.3f ms  sh -c '%s; :': %.3f ms  ratio %.2f (target 1.10, medians)\n", line.c_str(),
                (*shells)[0], line.c_str(), (*shells)[1], (*shells)[0] / (*shells)[1]);
    return 0;
  }

  const std::optional<Medians> system_run = paired(
      runs, [&] { return spawn_directly_ms(program, args); }, [&] { return system_ms(machine, line); });
  if (!system_run) return 1;
  std::printf("runs: %d  program: %s\n", runs, program.c_str());
  std::printf("direct posix_spawn+wait: %.3f ms  dos::system: %.3f ms  extra: %.3f ms (medians)\n",
              system_run->first, system_run->second, system_run->second - system_run->first);

  const std::string host_line = program + tail;
  const std::optional<std::vector<double>> shells =
      in_turns(runs, {[&] { return spawn_directly_ms(interpreter, {"COMMAND.COM", "/c", line}); },
                      [&] { return spawn_directly_ms("/bin/sh", {"sh", "-c", host_line + "; :"}); },
                      [&] { return spawn_directly_ms("/bin/sh", {"sh", "-c", line + "; :"}); }});
  if (!shells) return 1;
  std::printf("COMMAND.COM /c %s: %.3f ms  sh -c '%s; :': %.3f ms  ratio %.2f (target 1.10, medians)\n", line.c_str(),
              (*shells)[0], host_line.c_str(), (*shells)[1], (*shells)[0] / (*shells)[1]);
  // sh runs its own true, false and echo without a search.
  if (name != "true" && name != "false" && name != "echo") {
    std::printf("  sh -c '%s; :', searching PATH too: %.3f ms  ratio %.2f\n", line.c_str(), (*shells)[2],
                (*shells)[0] / (*shells)[2]);
  }
  return 0;
}
