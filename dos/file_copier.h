// Copies the bytes of one open file into a new one, a piece at a time,
// with at most one copy of the data on the way: inside the host where the
// two files' file systems allow it (or as shared extents where they can
// share them), else read into one page-aligned buffer and written from it.
//
// What is written is sent to the disk as the copy goes, one window at a
// time, so that the flush at the end waits only for the tail; windows far
// behind are waited for and dropped from the page cache, so that a copy
// larger than memory takes no more of the cache than the distance between.
// (bench/copy_vs_dd.sh; README "How fast" has what each step gains.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "dos/error.h"
#include "dos/file.h"
#include "dos/result.h"

namespace dos {

// Written data is sent to the disk a window at a time, and waited for and
// dropped from the page cache once the copy is `lag` bytes further on: so
// far behind that the disk has mostly written it, and the wait is short.
struct WriteBackWindows {
  int64_t window = int64_t{8} << 20;
  int64_t lag = int64_t{256} << 20;
};

class FileCopier {
 public:
  // The most one copy() moves inside the host: small beside the page
  // cache, large enough that the calls cost nothing beside the data.
  static constexpr size_t kPieceSize = size_t{1} << 20;
  // Read and write: 64 KiB, a multiple of every page size in use. Larger
  // writes let the page cache take large folios, which on a busy host cost
  // two to four times as much to fill; every write but the last starts and
  // ends on a page boundary, so no page is read back to be merged.
  static constexpr size_t kBufferSize = size_t{64} * 1024;
  static constexpr size_t kPageAlignment = 4096;

  // Copies from where `from` stands into `to`, a new file written from its
  // start. A device (NUL) on either side is read or written as one.
  FileCopier(File& from, File& to, WriteBackWindows windows = {});

  // Copies up to `length` more bytes; how many, 0 when the origin has no
  // more. A failed read, write or write-back is its error; a disk that
  // fills is no_space. After a failure nothing more is copied.
  Result<size_t> copy(size_t length);

 private:
  // Inside the host; nothing when it cannot copy these two files at all.
  std::optional<Result<size_t>> copy_inside(size_t length);
  Result<size_t> read_and_write(size_t length);
  // Sends what is written to the disk, window by window.
  Error write_back();

  File& from_;
  File& to_;
  const WriteBackWindows windows_;
  bool inside_ = true;      // copy_range still worth trying
  bool write_back_ = true;  // the target's file system starts write-back on request
  int64_t written_ = 0;     // bytes of the target written so far
  int64_t started_ = 0;     // the target's bytes before this are under write-back
  int64_t dropped_ = 0;     // ... and before this are on the disk and out of the cache
  Error failed_ = Error::none;

  struct Release {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{kPageAlignment}); }
  };
  // Only where the host cannot copy inside: page-aligned, as the host's
  // pages are, since the kernel's copy into the page cache runs at a
  // fraction of its speed from a buffer a few bytes off a page boundary on
  // some processors.
  std::unique_ptr<uint8_t[], Release> buffer_;
};

}  // namespace dos
