#include "dos/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

namespace dos {

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), faults_(other.faults_), device_(other.device_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    faults_ = other.faults_;
    device_ = other.device_;
  }
  return *this;
}

Result<size_t> File::read(std::span<uint8_t> into) {
  if (fd_ < 0) return Result<size_t>::failure(Error::bad_handle);
  if (device_ != Device::none) return size_t{0};
  size_t wanted = into.size();
  if (faults_ && faults_->read_budget >= 0) {
    if (faults_->read_budget == 0 && wanted > 0) return Result<size_t>::failure(Error::access_denied);
    wanted = std::min<size_t>(wanted, static_cast<size_t>(faults_->read_budget));
  }
  for (;;) {
    ssize_t n = ::read(fd_, into.data(), wanted);
    if (n >= 0) {
      if (faults_ && faults_->read_budget >= 0) faults_->read_budget -= n;
      return static_cast<size_t>(n);
    }
    if (errno != EINTR) return Result<size_t>::failure(error_from_errno(errno));
  }
}

Result<size_t> File::write(std::span<const uint8_t> from) {
  if (fd_ < 0) return Result<size_t>::failure(Error::bad_handle);
  if (device_ == Device::printer || device_ == Device::serial) return Result<size_t>::failure(Error::write_fault);
  if (device_ == Device::nul) return from.size();
  size_t wanted = from.size();
  if (faults_ && faults_->write_budget >= 0) {
    wanted = std::min<size_t>(wanted, static_cast<size_t>(faults_->write_budget));
  }
  size_t done = 0;
  while (done < wanted) {
    ssize_t n = ::write(fd_, from.data() + done, wanted - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;  // short count
      return Result<size_t>::failure(error_from_errno(errno));
    }
    done += static_cast<size_t>(n);
  }
  if (faults_ && faults_->write_budget >= 0) faults_->write_budget -= static_cast<int64_t>(done);
  return done;
}

Result<int64_t> File::seek(int64_t offset, Seek whence) {
  if (device_ != Device::none) return int64_t{0};
  int how = whence == Seek::begin ? SEEK_SET : whence == Seek::current ? SEEK_CUR : SEEK_END;
  off_t at = ::lseek(fd_, static_cast<off_t>(offset), how);
  if (at < 0) return Result<int64_t>::failure(error_from_errno(errno));
  return static_cast<int64_t>(at);
}

Error File::truncate(int64_t length) {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return error_from_errno(errno);
  return Error::none;
}

Error File::allocate(int64_t length) {
  const Result<int64_t> now = this->length();
  if (!now.ok()) return now.error();
  if (length <= *now) return Error::none;
  const int64_t gap = length - *now;
  if (faults_ && faults_->write_budget >= 0) {
    if (faults_->write_budget < gap) return Error::no_space;
    faults_->write_budget -= gap;
  }
  const int rc = ::posix_fallocate(fd_, static_cast<off_t>(*now), static_cast<off_t>(gap));
  if (rc == 0) return Error::none;
  if (rc == ENOSPC || rc == EDQUOT || rc == EFBIG) {
    if (::ftruncate(fd_, static_cast<off_t>(*now)) != 0) return Error::no_space;
    return Error::no_space;
  }
  return error_from_errno(rc);
}

Result<int64_t> File::length() const {
  if (device_ != Device::none) return int64_t{0};
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Result<int64_t>::failure(error_from_errno(errno));
  return static_cast<int64_t>(st.st_size);
}

Result<HostStamp> File::host_stamp() const {
  if (device_ != Device::none) return Result<HostStamp>::failure(Error::access_denied);
  if (faults_ && faults_->stamps_unreadable) return Result<HostStamp>::failure(Error::access_denied);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Result<HostStamp>::failure(error_from_errno(errno));
  return HostStamp{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

Result<DosStamp> File::dos_stamp() const {
  Result<HostStamp> host = host_stamp();
  if (!host.ok()) return Result<DosStamp>::failure(host.error());
  return dos_stamp_of(host->seconds);
}

Error File::set_host_stamp(HostStamp stamp) {
  if (device_ != Device::none) return Error::none;  // a device keeps no stamp
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(stamp.seconds), static_cast<long>(stamp.nanoseconds)}};
  if (::futimens(fd_, times) != 0) return error_from_errno(errno);
  return Error::none;
}

Error File::set_dos_stamp(DosStamp stamp) {
  return set_host_stamp(HostStamp{host_seconds_of(stamp), 0});
}

Error File::sync() {
  if (fd_ < 0) return Error::bad_handle;
  if (device_ != Device::none) return Error::none;
  if (::fsync(fd_) != 0) return error_from_errno(errno);
  return Error::none;
}

Error File::close() {
  if (fd_ < 0) return Error::none;
  int rc = ::close(std::exchange(fd_, -1));
  return rc == 0 ? Error::none : error_from_errno(errno);
}

DosStamp dos_stamp_of(int64_t host_seconds) {
  time_t t = static_cast<time_t>(host_seconds);
  std::tm tm {};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) return DosStamp{(1 << 5) | 1, 0};  // DOS dates start in 1980
  if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
  DosStamp out;
  out.date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  out.time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return out;
}

int64_t host_seconds_of(DosStamp stamp) {
  std::tm tm {};
  tm.tm_year = (stamp.date >> 9) + 80;
  tm.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  tm.tm_mday = stamp.date & 0x1F;
  tm.tm_hour = stamp.time >> 11;
  tm.tm_min = (stamp.time >> 5) & 0x3F;
  tm.tm_sec = (stamp.time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

}  // namespace dos
