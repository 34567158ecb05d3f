#include "dos/host/host.h"

#include <cerrno>

namespace dos::host {

Status write_all(Host& host, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const Outcome<size_t> n = host.write(fd, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!n.ok()) return n.status();
    if (*n == 0) return Status::failure(ENOSPC);
    bytes.remove_prefix(*n);
  }
  return Status();
}

}  // namespace dos::host
