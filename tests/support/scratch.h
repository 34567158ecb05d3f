// A scratch directory under /tmp for one test, removed afterwards, with
// small helpers to make and read host files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void write_file(const std::string& path, std::string_view content);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
void make_dir(const std::string& path);
std::vector<std::string> list_dir(const std::string& path);  // sorted
// Sets a host file's modification time to a UTC date and time.
void set_utc_stamp(const std::string& path, int year, int month, int day, int hour, int minute);

}  // namespace test
