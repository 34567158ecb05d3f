// How many copies of this interpreter are waiting above the running one: a
// batch file that starts COMMAND /C on itself must end, not fill the host
// with processes.
#pragma once

#include <string>

#include "dos/host/host.h"

namespace dos::shell {

constexpr int kMaxNestedInterpreters = 16;

// The unbroken run of parent processes that run the same executable as
// this one, whose host path is `self` (none when it is not known).
int nested_interpreters(host::Host& host, const std::string& self);

}  // namespace dos::shell
