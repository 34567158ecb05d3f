// Whether an open host file lies on a network file system.
#pragma once

#include <string>
#include <string_view>

namespace dos {

namespace host {
class Host;
}

// True for NFS, SMB/CIFS, AFS, Coda, 9P and FUSE mounts of network file
// systems (sshfs, rclone and the like).
bool is_remote_file(host::Host& host, int fd);

// The pieces, apart for tests: the file system type that a
// /proc/self/mountinfo text gives the mount of device major:minor (empty
// when none), and whether a FUSE type reaches another machine.
std::string mount_type(std::string_view mountinfo, unsigned major_number, unsigned minor_number);
bool is_network_fuse(std::string_view type);

}  // namespace dos
