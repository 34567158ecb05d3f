#include "tests/support/service_process.h"

#include <cstdio>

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

}  // namespace test
