// Z:\SORT.EXE (see sort_filter.h).
#include "dos/programs/sort_filter.h"

int main(int argc, char** argv) {
  dos::Machine machine(dos::programs::program_options(false));
  dos::programs::Streams io{dos::programs::standard_input(machine)};
  return dos::programs::run_sort(machine, dos::programs::command_tail(argc, argv), io);
}
