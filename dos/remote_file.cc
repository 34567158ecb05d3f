#include "dos/remote_file.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "dos/host/host.h"

namespace dos {
namespace {

constexpr int64_t kNetworkMagics[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x5346414F,  // AFS
    0x73757245,  // Coda
    0x01021997,  // 9P
};
constexpr int64_t kFuseMagic = 0x65735546;
// Far more than a system with thousands of mounts lists.
constexpr size_t kMaxMountinfoBytes = 16 << 20;
// FUSE file systems that reach another machine.
constexpr const char* kNetworkFuse[] = {"fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.curlftpfs",
                                        "fuse.gcsfuse", "fuse.davfs", "fuse.glusterfs", "fuse.ceph"};

// The blank-separated word of `text` at `index`, or "" where there is none.
std::string_view word_at(std::string_view text, size_t index) {
  size_t start = text.find_first_not_of(' ');
  for (; start != std::string_view::npos; --index) {
    const size_t end = std::min(text.find(' ', start), text.size());
    if (index == 0) return text.substr(start, end - start);
    start = text.find_first_not_of(' ', end);
  }
  return {};
}

}  // namespace

std::string mount_type(std::string_view mountinfo, unsigned major_number, unsigned minor_number) {
  // Fields: id parent major:minor root point options [optional...] - type source ...
  const std::string wanted = std::to_string(major_number) + ":" + std::to_string(minor_number);
  while (!mountinfo.empty()) {
    const size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
    const std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
    if (word_at(line, 2) != wanted) continue;
    const size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    return std::string(word_at(line.substr(dash + 3), 0));
  }
  return {};
}

bool is_network_fuse(std::string_view type) {
  for (const char* name : kNetworkFuse) {
    if (type == name) return true;
  }
  return false;
}

bool is_remote_file(host::Host& host, int fd) {
  host::Outcome<host::FileSystemInfo> fs = host.file_system(fd);
  if (!fs.ok()) return false;
  for (const int64_t m : kNetworkMagics) {
    if (fs->type == m) return true;
  }
  if (fs->type != kFuseMagic) return false;
  host::Outcome<host::FileInfo> info = host.info(fd);
  if (!info.ok()) return false;
  const std::string mountinfo = host::read_file(host, "/proc/self/mountinfo", kMaxMountinfoBytes).value_or("");
  return is_network_fuse(mount_type(mountinfo, info->device_major, info->device_minor));
}

}  // namespace dos
