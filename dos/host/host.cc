/*
 * Moves whole strings through a Host whose single reads and writes may come up short, by looping
 * until nothing is left.
 */
#include "dos/host/host.h"

#include <array>
#include <cerrno>

namespace dos::host {

Status write_all(Host& host, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const Outcome<size_t> n = host.write(fd, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!n.ok()) return n.status();
    // Without this, a write that takes nothing would repeat forever.
    if (*n == 0) return Status::failure(ENOSPC);
    bytes.remove_prefix(*n);
  }
  return Status();
}

std::optional<std::string> read_file(Host& host, const std::string& path, size_t limit) {
  const Outcome<int> fd = host.open(path, OpenFlags{});
  if (!fd.ok()) return std::nullopt;
  std::string out;
  std::array<uint8_t, 8192> buffer{};
  bool whole = false;
  for (;;) {
    const Outcome<size_t> got = host.read(*fd, buffer);
    // Checked before appending, so out never passes the limit: with 10000, reads of 8192 and 4096
    // stop at 12288, while exactly 10000 bytes pass.
    if (!got.ok() || out.size() + *got > limit) break;
    if (*got == 0) {
      whole = true;
      break;
    }
    out.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
  (void)host.close(*fd);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace dos::host
