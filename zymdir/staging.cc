#include "zymdir/staging.h"

namespace zymdir {

bool make_reported_directory(dos::FileSystem& files, const std::string& name, Printer& out) {
  out.print("   MkDir %s", name.c_str());
  if (files.make_directory(name) == dos::Error::none) {
    out.print("  ok\n");
    return true;
  }
  out.print("  failed. Maybe the directory already exists.\n");
  // A directory left from an earlier run is what the operator wants.
  dos::Result<uint8_t> attributes = files.attributes(name);
  return attributes.ok() && (*attributes & dos::attr::directory) != 0;
}

bool make_staging_directories(dos::FileSystem& files, const std::string& base, int highest_line,
                              Printer& out) {
  bool all = make_reported_directory(files, base, out);
  std::string name = base + '\\';
  const size_t prefix = name.size();
  for (int line = 0; line <= highest_line; ++line) {
    name.resize(prefix);
    name += std::to_string(line);
    all = make_reported_directory(files, name, out) && all;
    if (line == highest_line) break;  // highest_line may be INT_MAX
  }
  return all;
}

}  // namespace zymdir
