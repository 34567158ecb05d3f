// Whether an open host file lies on a network file system.
#pragma once

namespace dos {

// True for NFS, SMB/CIFS, AFS, Coda, 9P and FUSE mounts of network file
// systems (sshfs, rclone and the like).
bool is_remote_file(int fd);

}  // namespace dos
