#include "dos/aligned_writer.h"

#include <algorithm>
#include <cstring>

namespace dos {

Error AlignedWriter::write(std::span<const uint8_t> bytes) {
  while (failed_ == Error::none && !bytes.empty()) {
    if (!buffer_)
      buffer_.reset(static_cast<uint8_t*>(::operator new[](kWriteSize, std::align_val_t{kPageAlignment})));
    const size_t taken = std::min(bytes.size(), kWriteSize - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), taken);
    used_ += taken;
    bytes = bytes.subspan(taken);
    if (used_ == kWriteSize) write_out();
  }
  return failed_;
}

Error AlignedWriter::finish() {
  if (failed_ == Error::none && used_ > 0) write_out();
  return failed_;
}

Error AlignedWriter::write_out() {
  Result<size_t> put = file_.write({buffer_.get(), used_});
  if (!put.ok()) {
    failed_ = put.error();
  } else if (*put < used_) {
    failed_ = Error::no_space;  // a short count is a full disk
  }
  used_ = 0;
  return failed_;
}

}  // namespace dos
