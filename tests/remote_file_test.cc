// Which open files count as remote (DOS function 44h/0Ah): network file
// systems by their magic, FUSE mounts by the type their mount line gives.
#include "dos/remote_file.h"

#include <gtest/gtest.h>


namespace {

TEST(RemoteFileTest, FuseMountsByTheTypeOfTheirMountLine) {
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:45 / /mnt/box rw,nosuid,nodev shared:20 master:3 - fuse.sshfs me@box:/srv rw,user_id=0\n"
      "41 22 0:46 / /mnt/local rw - fuse.bindfs /srv rw\n";
  struct Case {
    unsigned major_number, minor_number;
    std::string type;
    bool network;
  };
  const Case cases[] = {
      {8, 1, "ext4", false},
      {0, 45, "fuse.sshfs", true},  // optional fields before the dash
      {0, 46, "fuse.bindfs", false},
      {0, 47, "", false},
  };
  for (const Case& c : cases) {
    const std::string type = dos::mount_type(mountinfo, c.major_number, c.minor_number);
    EXPECT_EQ(type, c.type) << c.minor_number;
    EXPECT_EQ(dos::is_network_fuse(type), c.network) << type;
  }
}

}  // namespace
