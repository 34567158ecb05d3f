// How many copies of this interpreter are waiting above the running one: a
// batch file that starts COMMAND /C on itself must end, not fill the host
// with processes.
#pragma once

#include "dos/host/host.h"

namespace dos::shell {

constexpr int kMaxNestedInterpreters = 16;

// The unbroken run of parent processes that run the same executable.
int nested_interpreters(host::Host& host);

}  // namespace dos::shell
