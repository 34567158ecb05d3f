// A service on a fresh machine: drive R is the request directory, the
// current directory (statistics, configuration) is the scratch directory,
// the clock stands still and the console is a string.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/host/faulty_host.h"
#include "dos/machine.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "service/service.h"
#include "tests/support/scratch.h"

namespace test {

class ServiceFixture {
 public:
  explicit ServiceFixture(std::vector<std::string> extra_env = {});

  // Starts the service with these arguments; false when it ended at start.
  bool start(std::vector<std::string> args = {"R:\\", "/V", "/T0"});
  // Writes a request file into the request directory.
  void request(const std::string& name, const std::string& content);
  // One pass of the main loop; the exit code if the service ended.
  std::optional<int> poll() { return service->poll(); }
  std::string take_output();

  ScratchDir dir;
  std::string req;  // host path of drive R
  // The machine's host: it fails what a test tells it to.
  std::shared_ptr<dos::host::FaultyHost> host = std::make_shared<dos::host::FaultyHost>();
  dos::FixedClock* clock = nullptr;
  std::unique_ptr<dos::Machine> machine;
  zymlan::screen::StringConsole console{true};
  std::unique_ptr<zymlan::screen::Screen> screen;
  std::unique_ptr<zymlan::Service> service;
};

}  // namespace test
