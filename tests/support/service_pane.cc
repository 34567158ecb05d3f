#include "tests/support/service_pane.h"

#include <signal.h>

#include <cstdlib>

#include "tests/support/run.h"
#include "tests/support/service_process.h"

namespace test {

ServicePane::ServicePane(int columns, int rows)
    : pane_(columns, rows, dir_.path(), {"DOS_DRIVE_R=" + dir_ / "req", "DOS_DRIVE_W=" + dir_.path()}) {
  make_dir(dir_ / "req");
  make_dir(dir_ / "OUT");
}

bool ServicePane::start(const std::string& options) {
  if (!pane_.ok()) return false;
  pane_.type_line(std::string(ZYMLAN_BIN) + " 'R:\\' " + options);
  return pane_.wait_for("Waiting for files");
}

void ServicePane::request(const std::string& line, const std::string& function, const std::string& shell_command,
                          const std::string& note) {
  put_request(dir_ / "req", line, function + "\r\n" + shell_command + "\r\n" + note + "\r\n");
}

bool ServicePane::answered(const std::string& line, std::chrono::milliseconds timeout) {
  const std::string req = dir_ / "req";
  return eventually([&] { return exists(req + "/LAN" + line + ".RSP") && !exists(req + "/ZYMLAN" + line + ".BSY"); },
                    timeout);
}

std::string ServicePane::answer(const std::string& line) { return read_file(dir_ / ("req/LAN" + line + ".RSP")); }

int ServicePane::service_pid() {
  const std::string lock = dir_ / "req/ZYMLAN.LCK";
  if (!exists(lock)) return -1;
  return std::atoi(read_file(lock).c_str());
}

bool ServicePane::stop_service_from_terminal() {
  const int pid = service_pid();
  return pid > 0 && ::kill(pid, SIGTSTP) == 0;
}

bool ServicePane::terminate_service() {
  const int pid = service_pid();
  return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

bool ServicePane::service_ended(std::chrono::milliseconds timeout) {
  return eventually([this] { return pane_.foreground() == "bash"; }, timeout);
}

bool ServicePane::terminal_modes_restored() {
  // The quotes keep the typed line from showing what its output shows.
  pane_.type_line("stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo | tr '\\n' ' ' | sed 's/^/mode''s: /'; echo");
  if (!pane_.wait_for("modes: ")) return false;
  return eventually([&] { return pane_.capture().find("modes: icanon echo") != std::string::npos; },
                    std::chrono::seconds(2));
}

}  // namespace test
