// Writes a stream of pieces of any size to a new file in large page-aligned
// writes: the pieces are gathered in a host buffer that is written out each
// time it is full, and what is left at the end goes last. Every page of the
// file is then written once and whole; writes that end in the middle of a
// page (65,280 bytes each, say) make the host's page cache read and merge
// the page again and cost half as much again as the copy itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "dos/error.h"
#include "dos/file.h"

namespace dos {

class AlignedWriter {
 public:
  // 64 KiB, a multiple of every page size in use. Larger pieces let the
  // page cache take large folios, which on a busy host often cost two to
  // four times as much to fill (measured with bench/copy_vs_dd.sh: dd
  // bs=64K against bs=1M); a 64 KiB write costs what a whole page write
  // should.
  static constexpr size_t kWriteSize = size_t{64} * 1024;
  static constexpr size_t kPageAlignment = 4096;

  // `file` is written from where it stands, which should be offset 0.
  explicit AlignedWriter(File& file) : file_(file) {}

  // Takes the bytes; writes the buffer out when it fills. A failed write
  // is returned; a disk that fills is no_space. After a failure nothing
  // more is written.
  Error write(std::span<const uint8_t> bytes);
  // Writes what is gathered.
  Error finish();

 private:
  Error write_out();

  File& file_;
  struct Release {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{kPageAlignment}); }
  };
  // Page-aligned, as the host's pages are: the kernel's copy into the page
  // cache runs at a fraction of its speed from a buffer a few bytes off a
  // page boundary on some processors. Not zeroed: only the pages a copy
  // reaches are ever touched.
  std::unique_ptr<uint8_t[], Release> buffer_;
  size_t used_ = 0;
  Error failed_ = Error::none;
};

}  // namespace dos
