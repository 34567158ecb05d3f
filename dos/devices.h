// The character devices DOS keeps in every directory: a name whose base
// (before any extension, and without a closing colon) is a device name
// reaches the device, whatever directory and extension it is given with.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

enum class Device : uint8_t {
  none,
  nul,      // NUL: reads as empty, swallows writes
  con,      // CON: writes go to standard output, reads are at end of file
  printer,  // PRN, LPT1-LPT3: no printer is attached
  serial,   // AUX, COM1-COM4: no serial line is attached
};

// The device a path's last component names, or none.
Device device_named(std::string_view path);

// The name the device answers to in messages ("PRN", "COM1"); empty for
// none. `path` is the name it was reached by.
std::string_view device_display_name(std::string_view path);

}  // namespace dos
