// The service manager that may have started the program (systemd): told
// when the service is ready and what it is doing, and asked whether the
// output goes to its journal. Without one every call does nothing.
#pragma once

#include <string_view>

namespace dos::host {

// Start-up is done: the service serves from now on. `status` is the line
// `systemctl status` shows.
void notify_ready(std::string_view status);
// What the service is doing now.
void notify_status(std::string_view status);
// The service is ending by its own decision or on a stop.
void notify_stopping();

// The name of the variable that carries the manager's notification socket:
// programs the service starts must not get it.
inline constexpr std::string_view kNotifySocketVariable = "NOTIFY_SOCKET";

// True when standard output is the journal's stream: JOURNAL_STREAM names
// its device and inode.
bool output_is_journal();

}  // namespace dos::host
