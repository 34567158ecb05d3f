#include "dos/shell/nesting.h"

#include <string>

namespace dos::shell {

int nested_interpreters(host::Host& host, const std::string& self) {
  if (self.empty()) return 0;
  int count = 0;
  int pid = host.parent_process_id();
  while (count < kMaxNestedInterpreters && pid > 1) {
    host::Outcome<std::string> exe = host.executable_of(pid);
    if (!exe.ok() || *exe != self) break;
    ++count;
    host::Outcome<int> parent = host.parent_of(pid);
    if (!parent.ok()) break;
    pid = *parent;
  }
  return count;
}

}  // namespace dos::shell
