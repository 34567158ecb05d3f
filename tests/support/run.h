// Running the project's programs from tests: to completion with captured
// output, or in the background with output going to files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct RunOptions {
  std::vector<std::string> argv;     // argv[0] is the program's path
  std::vector<std::string> env;      // "NAME=value", added to (or replacing) the test's own
  bool clean_env = false;            // start from an empty environment (PATH kept)
  std::string cwd;                   // empty: the test's own
  std::string input;                 // standard input; end-of-file after it
};

struct RunResult {
  int exit_code = -1;   // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

RunResult run(const RunOptions& options);

// The path of a host program in the usual places, or "" when it is missing.
std::string host_program(const std::string& name);

// A program running in the background; its output goes to files.
class Child {
 public:
  Child(const RunOptions& options, const std::string& out_path, const std::string& err_path);
  ~Child();  // kills the program if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void send(int signal);
  pid_t pid() const { return pid_; }
  // Waits for the end; nothing when `timeout` passed first.
  std::optional<RunResult> wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::string out_path_;
  std::string err_path_;
};

// Polls `condition` until it holds or `timeout` passes.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    struct timespec ts{0, 20'000'000};
    nanosleep(&ts, nullptr);
  }
  return condition();
}

}  // namespace test
