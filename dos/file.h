// An open DOS file handle over a host descriptor.
#pragma once

#include <cstdint>
#include <span>

#include "dos/devices.h"
#include "dos/error.h"
#include "dos/host/host.h"
#include "dos/result.h"

namespace dos {

// The DOS date and time words of a file.
struct DosStamp {
  uint16_t date = 0;  // bits 15-9 year-1980, 8-5 month, 4-0 day
  uint16_t time = 0;  // bits 15-11 hour, 10-5 minute, 4-0 seconds/2
};

// A host modification time at full precision, for copying a stamp.
using HostStamp = host::Time;

enum class Seek { begin, current, end };

class File {
 public:
  File() = default;
  // Takes over the host descriptor `fd` of `host`.
  File(int fd, host::Host& host, Device device = Device::none) : fd_(fd), host_(&host), device_(device) {}
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // A device handle has a host descriptor too (the null device, or standard
  // output for CON), for a child's redirection; its reads are always at the
  // end of the file, it has no length and no stamp, and writes to a printer
  // or serial line fail as on a DOS machine with none attached.
  Device device() const { return device_; }

  // Reads up to `into.size()` bytes; 0 at the end of the file.
  Result<size_t> read(std::span<uint8_t> into);
  // Writes all bytes unless the disk fills: then the count is short and no
  // error is reported, as DOS does. Other failures are errors.
  Result<size_t> write(std::span<const uint8_t> from);
  Result<int64_t> seek(int64_t offset, Seek whence);
  Result<int64_t> length() const;

  Result<DosStamp> dos_stamp() const;
  Result<HostStamp> host_stamp() const;
  Error set_host_stamp(HostStamp stamp);
  Error set_dos_stamp(DosStamp stamp);

  // Makes the file at least `length` bytes long with its disk space taken,
  // as a write beyond the end of a file does on DOS: no_space when the
  // disk has not that much left (the file is then as it was).
  Error allocate(int64_t length);
  // Cuts the file to `length` bytes (a failed append taken back).
  Error truncate(int64_t length);

  // Flushes what was written to the disk itself.
  Error sync();
  Error close();

  // The host descriptor, for the machine's own use (redirecting a child).
  int fd() const { return fd_; }
  host::Host& host() const { return *host_; }

 private:
  int fd_ = -1;
  host::Host* host_ = nullptr;
  Device device_ = Device::none;
};

// DOS date and time words of a host time, in the host's local time.
DosStamp dos_stamp_of(host::Host& host, int64_t host_seconds);
int64_t host_seconds_of(host::Host& host, DosStamp stamp);

}  // namespace dos
