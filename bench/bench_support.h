// What the benchmarks that run the service as a separate process share:
// files to fill directories with, the service started and stopped, and
// what it cost.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start);
// The middle value (0 for none).
double median(std::vector<double> values);

bool exists(const std::string& path);
// Writes `text` to `path`, or ends the benchmark saying why.
void write_file(const std::string& path, const std::string& text);
// `count` empty files of 8.3 names (F0000000.TXT, ...), as a board's
// other files are; the directory is made first.
void make_files(const std::string& dir, int count);

// This process's environment with `extra` ("NAME=value") after it.
std::vector<std::string> environment_with(const std::vector<std::string>& extra);
// Starts `argv` (searched along PATH) in `cwd` with `env`, input from
// /dev/null and output into `out`; ends the benchmark when it cannot.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& out);
// SIGTERM, then waits for it.
void stop(pid_t pid);

// The CPU time a process has used so far, in seconds.
double cpu_seconds(pid_t pid);
// The most memory the process has held, in kB (VmHWM).
long peak_kb(pid_t pid);

}  // namespace bench
