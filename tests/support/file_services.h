// The DOS file services without a whole machine: drives and a file system
// on a faulty host over the real one, which fails what a test tells it to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/file_system.h"
#include "dos/host/directories.h"
#include "dos/host/faulty_host.h"

namespace test {

struct FileServices {
  // With `watch`, listings are kept by watches, as the service keeps them.
  FileServices(const std::vector<std::string>& env, const std::string& cwd, const std::string& builtin_dir,
               bool watch = false)
      : directories(*host, watch), drives(directories, env, cwd, builtin_dir), fs(drives) {}

  std::shared_ptr<dos::host::FaultyHost> host = std::make_shared<dos::host::FaultyHost>();
  dos::host::Directories directories;
  dos::Drives drives;
  dos::FileSystem fs;
};

}  // namespace test
