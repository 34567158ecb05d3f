#include "dos/remote_file.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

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

bool is_remote_file(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  const int64_t magic = static_cast<int64_t>(static_cast<uint32_t>(fs.f_type));
  for (const int64_t m : kNetworkMagics) {
    if (magic == m) return true;
  }
  if (magic != kFuseMagic) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  std::ifstream info("/proc/self/mountinfo");
  std::ostringstream text;
  text << info.rdbuf();
  return is_network_fuse(mount_type(text.str(), major(st.st_dev), minor(st.st_dev)));
}

}  // namespace dos
