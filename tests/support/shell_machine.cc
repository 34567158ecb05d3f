#include "tests/support/shell_machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "dos/process.h"

namespace test {
namespace {

// Closes a descriptor at the end of the scope.
struct Fd {
  explicit Fd(int value) : fd(value) {
    if (fd < 0) throw std::runtime_error("cannot open a capture file");
  }
  ~Fd() { ::close(fd); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

}  // namespace

ShellMachine::ShellMachine() {
  make_dir(dir_ / "WORK");
  make_dir(dir_ / "BIN");
  make_dir(dir_ / "DDRIVE");
  if (::symlink(ARGV_DUMP_BIN, host("BIN/argv_dump").c_str()) != 0)
    throw std::runtime_error("cannot link argv_dump");
  restart({});
}

void ShellMachine::restart(std::vector<std::string> env) {
  dos::MachineOptions options;
  options.host_env = {"DOS_DRIVE_C=" + dir_.path(), "DOS_DRIVE_D=" + host("DDRIVE"),
                      "PATH=" + host("BIN"), "TZ=UTC0"};
  for (std::string& e : env) options.host_env.push_back(std::move(e));
  options.host_cwd = host("WORK");
  options.builtin_dir = ZDRIVE_DIR;
  machine_ = std::make_unique<dos::Machine>(std::move(options));
}

void ShellMachine::file(std::string_view relative, std::string_view content) {
  std::string path = host(relative);
  make_dir(path.substr(0, path.rfind('/')));
  write_file(path, content);
}

void ShellMachine::program(std::string_view relative, std::string_view script) {
  file(relative, "#!/bin/sh\n" + std::string(script) + "\n");
  ::chmod(host(relative).c_str(), 0755);
}

ShellOutput ShellMachine::run(std::string_view line) {
  const std::string out_path = host("stdout.txt");
  const std::string err_path = host("stderr.txt");
  ShellOutput result;
  {
    Fd out(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    Fd err(::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    dos::Result<dos::ReturnCode> rc = dos::exec(*machine_, "Z:\\COMMAND.COM", "/c " + std::string(line),
                                                dos::ChildHandles{-1, out.fd, err.fd});
    if (rc.ok()) result.errorlevel = rc->exit_code;
  }
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return result;
}

}  // namespace test
