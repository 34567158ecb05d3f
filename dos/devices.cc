#include "dos/devices.h"

#include <array>

#include "dos/names.h"

namespace dos {
namespace {

struct DeviceName {
  std::string_view name;
  Device device;
};

constexpr std::array<DeviceName, 11> kDevices = {{
    {"NUL", Device::nul},
    {"CON", Device::con},
    {"PRN", Device::printer},
    {"LPT1", Device::printer},
    {"LPT2", Device::printer},
    {"LPT3", Device::printer},
    {"AUX", Device::serial},
    {"COM1", Device::serial},
    {"COM2", Device::serial},
    {"COM3", Device::serial},
    {"COM4", Device::serial},
}};

// The base of the last component: "C:\X\NUL.TXT" and "LPT1:" give NUL and
// LPT1.
std::string_view base_of(std::string_view path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  const size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    path.remove_prefix(cut + 1);
  } else if (path.size() >= 2 && path[1] == ':') {
    path.remove_prefix(2);
  }
  path = path.substr(0, path.find('.'));
  if (!path.empty() && path.back() == ':') path.remove_suffix(1);
  return path;
}

const DeviceName* find(std::string_view path) {
  const std::string_view base = base_of(path);
  for (const DeviceName& d : kDevices)
    if (dos_iequal(base, d.name)) return &d;
  return nullptr;
}

}  // namespace

Device device_named(std::string_view path) {
  const DeviceName* d = find(path);
  return d ? d->device : Device::none;
}

std::string_view device_display_name(std::string_view path) {
  const DeviceName* d = find(path);
  return d ? d->name : std::string_view();
}

}  // namespace dos
