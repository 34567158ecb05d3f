// DOS's system file table: the open files that the handles of the job file
// tables in the PSPs point at. A handle is an index into the current PSP's
// job file table; its byte there is an entry of this table (FFh: closed).
// Entries 0 to 2 are the devices AUX, CON and PRN of the standard handles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "dos/file.h"
#include "dos/result.h"

namespace dos {

class OpenFiles {
 public:
  static constexpr uint8_t kClosed = 0xFF;
  static constexpr uint8_t kFirstFile = 3;
  static constexpr size_t kEntries = 40;  // FILES=40

  // A new entry for `file`, held by one handle.
  Result<uint8_t> add(File file);
  // The file of an entry; null for a device or an unused entry.
  File* file(uint8_t entry);
  bool in_use(uint8_t entry) const;
  // One more handle refers to the entry (a child inherited it).
  void retain(uint8_t entry);
  // One handle fewer; the file is closed with the last. The error of that
  // close, or bad_handle for an unused entry.
  Error release(uint8_t entry);

 private:
  struct Entry {
    File file;
    int holders = 0;
  };
  std::array<std::optional<Entry>, kEntries> entries_;
};

}  // namespace dos
