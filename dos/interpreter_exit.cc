#include "dos/interpreter_exit.h"

#include <array>

namespace dos {
namespace {

constexpr int kFirstCode = 0xF0;
// The errors a write meets, each with its code: 0F0h plus its place.
constexpr std::array<Error, 8> kWriteErrors = {Error::host_failure, Error::no_space,     Error::not_ready,
                                               Error::access_denied, Error::bad_handle,  Error::too_many_open,
                                               Error::write_fault,  Error::invalid_argument};

}  // namespace

int write_failure_exit_code(Error error) {
  for (size_t i = 0; i < kWriteErrors.size(); ++i)
    if (kWriteErrors[i] == error) return kFirstCode + static_cast<int>(i);
  return kFirstCode;  // any other: a host failure
}

std::optional<Error> write_failure_of_exit_code(int exit_code) {
  const int at = exit_code - kFirstCode;
  if (at < 0 || at >= static_cast<int>(kWriteErrors.size())) return std::nullopt;
  return kWriteErrors[static_cast<size_t>(at)];
}

}  // namespace dos
