#include "tests/support/service_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tests/support/scratch.h"

namespace test {

std::unique_ptr<Child> start_service(const RunOptions& options, const std::string& out_path,
                                     const std::string& err_path) {
  auto service = std::make_unique<Child>(options, out_path, err_path);
  if (!eventually([&] { return read_file(out_path).find("Waiting for files") != std::string::npos; })) return nullptr;
  return service;
}

bool put_request(const std::string& request_dir, const std::string& line, const std::string& content) {
  const std::string base = request_dir + "/LAN" + line;
  write_file(base + ".TMP", content);
  return std::rename((base + ".TMP").c_str(), (base + ".REQ").c_str()) == 0;
}

void write_in_two_steps(const std::string& path, const std::string& content, std::chrono::milliseconds between) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::this_thread::sleep_for(between);
  const bool whole = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  if (!whole) throw std::runtime_error("cannot write " + path);
}

}  // namespace test
