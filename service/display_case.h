#pragma once

#include <string>

namespace zymlan {

// Re-cases a path for display, in place: D:\REQDIR\LAN*.REQ becomes
// D:\Reqdir\Lan*.Req. Returns the same text.
std::string& display_case(std::string& path);

}  // namespace zymlan
