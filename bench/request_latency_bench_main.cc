// How long a STATS request written on this host waits for its answer from
// the service at /T1, against the one second that the service must wait
// after marking the line busy. The requests arrive at spread-out moments of
// the poll interval; the figure is the median.
//   request_latency_bench zymlan-program [requests]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace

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

  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back("DOS_DRIVE_R=" + req);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{"zymlan", "R:\\", "/V", "/T1"};
  std::vector<char*> argvp;
  for (std::string& a : args) argvp.push_back(a.data());
  argvp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (base + "/out.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, base.c_str());
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argvp.data(), envp.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return 1;
  }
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
        ::kill(pid, SIGTERM);
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    std::remove((req + "/LAN05.RSP").c_str());
    std::remove((req + "/LAN05.ACK").c_str());
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::filesystem::remove_all(base);

  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  std::printf("%d STATS requests at /T1: median %.4f s, fastest %.4f s, slowest %.4f s\n", requests, median,
              seconds.front(), seconds.back());
  std::printf("against the 1 s busy wait: ratio %.4f, %.1f ms over it (target 1.005, 5 ms)\n", median / 1.0,
              (median - 1.0) * 1000);
  return 0;
}
