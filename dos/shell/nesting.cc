#include "dos/shell/nesting.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace dos::shell {
namespace {

std::string executable_of(const std::string& pid) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The parent's process id from /proc/<pid>/stat ("pid (name) state ppid").
std::string parent_of(const std::string& pid) {
  std::FILE* f = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
  if (!f) return {};
  char buffer[1024];
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  std::string stat(buffer, n);
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return {};
  size_t start = close + 4;  // past ") S "
  size_t end = stat.find(' ', start);
  return stat.substr(start, end - start);
}

}  // namespace

int nested_interpreters() {
  const std::string self = executable_of("self");
  if (self.empty()) return 0;
  int count = 0;
  std::string pid = std::to_string(::getppid());
  while (count < kMaxNestedInterpreters && pid != "0" && pid != "1" && !pid.empty()) {
    if (executable_of(pid) != self) break;
    ++count;
    pid = parent_of(pid);
  }
  return count;
}

}  // namespace dos::shell
