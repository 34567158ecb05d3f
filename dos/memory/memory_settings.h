// The memory managers' settings from environment variables, for a sysop:
//
//   DOS_EMS=off | <KiB>        no expanded memory, or this much of it
//   DOS_EMS_VERSION=<m.n>      the version it reports (3.2, 4.0)
//   DOS_EMS_FAIL=allocate | map:<n>
//   DOS_XMS=off | <KiB>
//   DOS_XMS_FAIL=allocate | move:<n>
//
// The _FAIL variables make a manager refuse every allocation, or fail its
// n-th page mapping or move, to try a swap that goes wrong. A value that
// is not one of these leaves the setting as it was.
#pragma once

#include <string>
#include <vector>

#include "dos/memory/ems_manager.h"
#include "dos/memory/xms_manager.h"

namespace dos {

void apply_memory_settings(const std::vector<std::string>& host_env, EmsOptions& ems, XmsOptions& xms);

}  // namespace dos
