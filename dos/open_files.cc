#include "dos/open_files.h"

#include <utility>

namespace dos {

Result<uint8_t> OpenFiles::add(File file) {
  for (size_t i = kFirstFile; i < kEntries; ++i) {
    if (entries_[i]) continue;
    entries_[i] = Entry{std::move(file), 1};
    return static_cast<uint8_t>(i);
  }
  return Result<uint8_t>::failure(Error::too_many_open);
}

File* OpenFiles::file(uint8_t entry) {
  if (entry >= kEntries || !entries_[entry]) return nullptr;
  return &entries_[entry]->file;
}

bool OpenFiles::in_use(uint8_t entry) const {
  return entry < kFirstFile || (entry < kEntries && entries_[entry].has_value());
}

void OpenFiles::retain(uint8_t entry) {
  if (entry < kEntries && entries_[entry]) ++entries_[entry]->holders;
}

Error OpenFiles::release(uint8_t entry) {
  if (entry < kFirstFile) return Error::none;
  if (entry >= kEntries || !entries_[entry]) return Error::bad_handle;
  if (--entries_[entry]->holders > 0) return Error::none;
  const Error error = entries_[entry]->file.close();
  entries_[entry].reset();
  return error;
}

}  // namespace dos
