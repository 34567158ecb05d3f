#include "dos/remote_file.h"

#include <cstdint>
#include <array>
#include <sstream>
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
// FUSE file systems that reach another machine.
constexpr const char* kNetworkFuse[] = {"fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.curlftpfs",
                                        "fuse.gcsfuse", "fuse.davfs", "fuse.glusterfs", "fuse.ceph"};

std::string whole_file(host::Host& host, const std::string& path) {
  std::string out;
  host::Outcome<int> fd = host.open(path, host::OpenFlags{});
  if (!fd.ok()) return out;
  std::array<uint8_t, 8192> buffer{};
  for (;;) {
    host::Outcome<size_t> got = host.read(*fd, buffer);
    if (!got.ok() || *got == 0) break;
    out.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
  (void)host.close(*fd);
  return out;
}

}  // namespace

std::string mount_type(std::string_view mountinfo, unsigned major_number, unsigned minor_number) {
  // Fields: id parent major:minor root point options [optional...] - type source ...
  const std::string wanted = std::to_string(major_number) + ":" + std::to_string(minor_number);
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    if (numbers != wanted) continue;
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream rest(line.substr(dash + 3));
    std::string type;
    rest >> type;
    return type;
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
  return is_network_fuse(mount_type(whole_file(host, "/proc/self/mountinfo"), info->device_major, info->device_minor));
}

}  // namespace dos
