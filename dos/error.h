// DOS C run-time error numbers and their texts; host errno is translated to
// them in exactly one place.
#pragma once

namespace dos {

enum class Error : int {
  none = 0,
  file_not_found = 2,     // ENOENT
  path_not_found = 3,     // a missing directory part
  too_many_open = 4,      // EMFILE
  access_denied = 5,      // EACCES, also sharing conflicts
  bad_handle = 6,         // EBADF
  memory_blocks_destroyed = 7,  // a broken memory control block chain
  no_memory = 8,          // ENOMEM
  invalid_block = 9,      // no memory block at the given segment
  invalid_drive = 15,     // no such drive letter
  write_fault = 29,       // a device with nothing attached refused a write
  not_ready = 21,         // mapped drive whose host directory is gone
  invalid_argument = 19,  // EINVAL
  file_exists = 35,       // EEXIST
  no_space = 28,          // ENOSPC, EDQUOT, a short write
  host_failure = 99,      // a host error DOS has no number for
};

// The run-time library's message for the number, or "Unknown error".
const char* error_text(Error error);
const char* error_text(int number);

// Translates a host errno. `missing_directory` says that the failing name was
// a directory part, which DOS reports as "Path not found".
Error error_from_errno(int host_errno, bool missing_directory = false);

inline int number(Error error) { return static_cast<int>(error); }

// The C run-time's errno for a failed file service, as the run-time maps
// DOS's own error codes: a missing directory or drive is 2 (ENOENT), a
// drive that is not ready 5 (EACCES). Numbers the run-time keeps as they
// are (4, 5, 6, a full disk's 28) stay.
Error runtime_errno(Error error);

}  // namespace dos
