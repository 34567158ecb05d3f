#include "dos/host/service_manager.h"

#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dos::host {
namespace {

void notify(const std::string& state) {
  // Without a manager (no NOTIFY_SOCKET) sd_notify does nothing; a manager
  // that cannot be reached changes nothing for the service either.
  (void)sd_notify(0, state.c_str());
}

// Plain ASCII on one line: a line feed would start another assignment of
// the notification, and the manager takes UTF-8 only.
std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) c = byte < 0x20 ? ' ' : '?';
  }
  return out;
}

}  // namespace

void notify_ready(std::string_view status) { notify("READY=1\nSTATUS=" + one_line(status)); }

void notify_status(std::string_view status) { notify("STATUS=" + one_line(status)); }

void notify_stopping() { notify("STOPPING=1"); }

bool output_is_journal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  unsigned long long device = 0, inode = 0;
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

}  // namespace dos::host
