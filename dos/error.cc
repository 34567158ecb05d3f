#include "dos/error.h"

#include <cerrno>

namespace dos {

const char* error_text(int number) {
  switch (number) {
    case 0: return "Error 0";
    case 2: return "No such file or directory";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "Permission denied";
    case 6: return "Bad file number";
    case 7: return "Memory control blocks destroyed";
    case 8: return "Not enough memory";
    case 9: return "Invalid memory block address";
    case 15: return "Invalid drive specified";
    case 19: return "Invalid argument";
    case 21: return "Drive not ready";
    case 28: return "No space left on device";
    case 29: return "Write fault";
    case 35: return "File already exists";
    default: return "Unknown error";
  }
}

const char* error_text(Error error) { return error_text(number(error)); }

Error runtime_errno(Error error) {
  switch (error) {
    case Error::path_not_found:
    case Error::invalid_drive: return Error::file_not_found;
    case Error::not_ready:
    case Error::write_fault:
    case Error::file_exists: return Error::access_denied;
    default: return error;
  }
}

Error error_from_errno(int host_errno, bool missing_directory) {
  switch (host_errno) {
    case 0: return Error::none;
    case ENOENT: return missing_directory ? Error::path_not_found : Error::file_not_found;
    case ENOTDIR: return Error::path_not_found;
    case EMFILE:
    case ENFILE: return Error::too_many_open;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return Error::access_denied;
    case EEXIST:
    case ENOTEMPTY: return Error::access_denied;
    case EBADF: return Error::bad_handle;
    case ENOMEM: return Error::no_memory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Error::no_space;
    case ENAMETOOLONG:
    case EINVAL: return Error::invalid_argument;
    case EIO:
    case ENXIO:
    case ENODEV: return Error::not_ready;
    default: return Error::host_failure;
  }
}

}  // namespace dos
