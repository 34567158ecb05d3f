#include "dos/file_copier.h"

#include <algorithm>
#include <cerrno>

namespace dos {
namespace {

// What a host answers when it cannot copy the two files inside at all (the
// bytes can still be read and written), rather than a failure of the data.
bool cannot_copy_inside(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// What a host answers when the file takes no write-back requests.
bool cannot_write_back(int error) {
  return error == EINVAL || error == ESPIPE || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

}  // namespace

FileCopier::FileCopier(File& from, File& to, WriteBackWindows windows) : from_(from), to_(to), windows_(windows) {
  // A device reads and writes only through its handle.
  if (from.device() != Device::none || to.device() != Device::none) {
    inside_ = false;
    write_back_ = false;
  }
  // Read ahead further: the origin is read once, from start to end.
  if (from.device() == Device::none) (void)from.host().read_sequentially(from.fd());
}

Result<size_t> FileCopier::copy(size_t length) {
  if (failed_ != Error::none) return Result<size_t>::failure(failed_);
  Result<size_t> done = size_t{0};
  if (std::optional<Result<size_t>> inside = inside_ ? copy_inside(length) : std::nullopt) {
    done = *inside;
  } else {
    done = read_and_write(length);
  }
  if (done.ok()) {
    written_ += static_cast<int64_t>(*done);
    if (Error e = write_back(); e != Error::none) done = Result<size_t>::failure(e);
  }
  if (!done.ok()) failed_ = done.error();
  return done;
}

std::optional<Result<size_t>> FileCopier::copy_inside(size_t length) {
  host::Outcome<size_t> copied = from_.host().copy_range(from_.fd(), to_.fd(), std::min(length, kPieceSize));
  if (copied.ok() && *copied > 0) return Result<size_t>(*copied);
  if (!copied.ok() && !cannot_copy_inside(copied.error()))
    return Result<size_t>::failure(error_from_errno(copied.error()));
  // Nothing copied is the origin's end, or a file system that copies
  // nothing inside (some report no data where there is some): a read
  // tells which.
  inside_ = false;
  return std::nullopt;
}

Result<size_t> FileCopier::read_and_write(size_t length) {
  if (!buffer_)
    buffer_.reset(static_cast<uint8_t*>(::operator new[](kBufferSize, std::align_val_t{kPageAlignment})));
  const std::span<uint8_t> buffer(buffer_.get(), std::min(length, kBufferSize));
  Result<size_t> got = from_.read(buffer);
  if (!got.ok() || *got == 0) return got;
  Result<size_t> put = to_.write(buffer.first(*got));
  if (!put.ok()) return put;
  // A short count is a full disk.
  if (*put < *got) return Result<size_t>::failure(Error::no_space);
  return got;
}

Error FileCopier::write_back() {
  if (!write_back_) return Error::none;
  host::Host& host = to_.host();
  if (written_ - started_ >= windows_.window) {
    host::Status started = host.start_write_back(to_.fd(), started_, written_ - started_);
    if (!started.ok()) {
      if (cannot_write_back(started.error())) {
        write_back_ = false;
        return Error::none;
      }
      return error_from_errno(started.error());
    }
    started_ = written_;
  }
  // Far enough behind that the wait is short; the pages are then clean
  // and can go.
  if (started_ - windows_.lag - dropped_ >= windows_.window) {
    const int64_t upto = started_ - windows_.lag;
    host::Status waited = host.wait_write_back(to_.fd(), dropped_, upto - dropped_);
    if (!waited.ok()) return error_from_errno(waited.error());
    (void)host.drop_cached(to_.fd(), dropped_, upto - dropped_);
    dropped_ = upto;
  }
  return Error::none;
}

}  // namespace dos
