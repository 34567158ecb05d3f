#include "dos/file.h"

#include <cerrno>
#include <utility>

namespace dos {

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), host_(other.host_), device_(other.device_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    host_ = other.host_;
    device_ = other.device_;
  }
  return *this;
}

Result<size_t> File::read(std::span<uint8_t> into) {
  if (fd_ < 0) return Result<size_t>::failure(Error::bad_handle);
  if (device_ != Device::none) return size_t{0};
  host::Outcome<size_t> got = host_->read(fd_, into);
  if (!got.ok()) return Result<size_t>::failure(error_from_errno(got.error()));
  return *got;
}

Result<size_t> File::write(std::span<const uint8_t> from) {
  if (fd_ < 0) return Result<size_t>::failure(Error::bad_handle);
  if (device_ == Device::printer || device_ == Device::serial) return Result<size_t>::failure(Error::write_fault);
  if (device_ == Device::nul) return from.size();
  size_t done = 0;
  while (done < from.size()) {
    host::Outcome<size_t> put = host_->write(fd_, from.subspan(done));
    if (!put.ok()) {
      const int why = put.error();
      if (why == ENOSPC || why == EDQUOT || why == EFBIG) break;  // a short count, as DOS reports a full disk
      return Result<size_t>::failure(error_from_errno(why));
    }
    if (*put == 0) break;
    done += *put;
  }
  return done;
}

Result<int64_t> File::seek(int64_t offset, Seek whence) {
  if (device_ != Device::none) return int64_t{0};
  const host::Whence how = whence == Seek::begin     ? host::Whence::begin
                           : whence == Seek::current ? host::Whence::current
                                                     : host::Whence::end;
  host::Outcome<int64_t> at = host_->seek(fd_, offset, how);
  if (!at.ok()) return Result<int64_t>::failure(error_from_errno(at.error()));
  return *at;
}

Error File::truncate(int64_t length) {
  host::Status done = host_->truncate(fd_, length);
  return done.ok() ? Error::none : error_from_errno(done.error());
}

Error File::allocate(int64_t length) {
  const Result<int64_t> now = this->length();
  if (!now.ok()) return now.error();
  if (length <= *now) return Error::none;
  host::Status taken = host_->allocate(fd_, *now, length - *now);
  if (taken.ok()) return Error::none;
  const int why = taken.error();
  if (why == ENOSPC || why == EDQUOT || why == EFBIG) {
    // Whatever the failed allocation added goes again.
    (void)host_->truncate(fd_, *now);
    return Error::no_space;
  }
  return error_from_errno(why);
}

Result<int64_t> File::length() const {
  if (device_ != Device::none) return int64_t{0};
  host::Outcome<host::FileInfo> info = host_->info(fd_);
  if (!info.ok()) return Result<int64_t>::failure(error_from_errno(info.error()));
  return info->size;
}

Result<HostStamp> File::host_stamp() const {
  if (device_ != Device::none) return Result<HostStamp>::failure(Error::access_denied);
  host::Outcome<host::Time> time = host_->modified_time(fd_);
  if (!time.ok()) return Result<HostStamp>::failure(error_from_errno(time.error()));
  return *time;
}

Result<DosStamp> File::dos_stamp() const {
  Result<HostStamp> stamp = host_stamp();
  if (!stamp.ok()) return Result<DosStamp>::failure(stamp.error());
  return dos_stamp_of(*host_, stamp->seconds);
}

Error File::set_host_stamp(HostStamp stamp) {
  if (device_ != Device::none) return Error::none;  // a device keeps no stamp
  host::Status set = host_->set_modified_time(fd_, stamp);
  return set.ok() ? Error::none : error_from_errno(set.error());
}

Error File::set_dos_stamp(DosStamp stamp) { return set_host_stamp(HostStamp{host_seconds_of(*host_, stamp), 0}); }

Error File::sync() {
  if (fd_ < 0) return Error::bad_handle;
  if (device_ != Device::none) return Error::none;
  host::Status synced = host_->sync(fd_);
  return synced.ok() ? Error::none : error_from_errno(synced.error());
}

Error File::close() {
  if (fd_ < 0) return Error::none;
  host::Status closed = host_->close(std::exchange(fd_, -1));
  return closed.ok() ? Error::none : error_from_errno(closed.error());
}

DosStamp dos_stamp_of(host::Host& host, int64_t host_seconds) {
  host::LocalTime t = host.local_time(host_seconds);
  if (t.year < 1980) return DosStamp{(1 << 5) | 1, 0};  // DOS dates start in 1980
  if (t.year > 1980 + 127) t.year = 1980 + 127;
  DosStamp out;
  out.date = static_cast<uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  out.time = static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  return out;
}

int64_t host_seconds_of(host::Host& host, DosStamp stamp) {
  host::LocalTime t;
  t.year = (stamp.date >> 9) + 1980;
  t.month = (stamp.date >> 5) & 0x0F;
  t.day = stamp.date & 0x1F;
  t.hour = stamp.time >> 11;
  t.minute = (stamp.time >> 5) & 0x3F;
  t.second = (stamp.time & 0x1F) * 2;
  return host.seconds_of(t);
}

}  // namespace dos
