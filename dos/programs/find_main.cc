// Z:\FIND.EXE (see find_filter.h).
#include "dos/programs/find_filter.h"

int main(int argc, char** argv) {
  dos::Machine machine(dos::programs::program_options(false));
  // The input uses the machine's host, so the machine is declared first and destroyed last.
  dos::programs::Streams io{dos::programs::standard_input(machine)};
  return dos::programs::run_find(machine, dos::programs::command_tail(argc, argv), io);
}
