// A DOS machine for the interpreter's tests, running the real built
// COMMAND.COM: C: is a scratch directory, the current directory is C:\WORK,
// D: is scratch/DDRIVE, Z: the build's zdrive directory, and C:\BIN (the
// only PATH entry) holds argv_dump. Local time is UTC.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/machine.h"
#include "tests/support/scratch.h"

namespace test {

struct ShellOutput {
  std::string out;  // the interpreter's standard output
  std::string err;  // and its standard error
  int errorlevel = -1;
};

class ShellMachine {
 public:
  ShellMachine();
  // A fresh machine with these environment entries besides the standard
  // ones (the files in the scratch directory stay).
  void restart(std::vector<std::string> env);

  dos::Machine& machine() { return *machine_; }
  std::string host(std::string_view relative) const { return dir_ / relative; }
  // Makes a host file, with its directories.
  void file(std::string_view relative, std::string_view content = "x");
  // Makes an executable host file: a shell script.
  void program(std::string_view relative, std::string_view script);
  std::string read(std::string_view relative) const { return read_file(host(relative)); }

  // Z:\COMMAND.COM /C line, with both output handles captured in files.
  ShellOutput run(std::string_view line);

 private:
  ScratchDir dir_;
  std::unique_ptr<dos::Machine> machine_;
};

}  // namespace test
