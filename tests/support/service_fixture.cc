#include "tests/support/service_fixture.h"

namespace test {

ServiceFixture::ServiceFixture(std::vector<std::string> extra_env) : req(dir / "req") {
  make_dir(req);
  dos::MachineOptions options;
  options.host = host;
  options.host_env = {"DOS_DRIVE_R=" + req, "DOS_DRIVE_W=" + dir.path()};
  options.host_env.insert(options.host_env.end(), extra_env.begin(), extra_env.end());
  options.host_cwd = dir.path();
  options.watch_directories = true;  // as the service's own machine
  auto fixed = std::make_unique<dos::FixedClock>(dos::DateTime{2026, 12, 22, 9, 5, 7, 0}, 1000);
  clock = fixed.get();
  options.clock = std::move(fixed);
  machine = std::make_unique<dos::Machine>(std::move(options));
  screen = std::make_unique<zymlan::screen::Screen>(*machine, console, [this] { return clock->milliseconds(); });
  service = std::make_unique<zymlan::Service>(*machine, *screen);
  service->busy_wait = std::chrono::milliseconds(0);
}

bool ServiceFixture::start(std::vector<std::string> args) { return service->start(args); }

void ServiceFixture::request(const std::string& name, const std::string& content) {
  write_file(req + "/" + name, content);
}

std::string ServiceFixture::take_output() {
  std::string out = std::move(console.text());
  console.text().clear();
  return out;
}

}  // namespace test
