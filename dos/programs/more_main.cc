// Z:\MORE.COM (see more_filter.h).
#include <csignal>

#include "dos/programs/more_filter.h"

int main(int argc, char** argv) {
  int result = 0;
  {
    dos::Machine machine(dos::programs::program_options(true));
    dos::programs::Streams io{dos::programs::standard_input(machine)};
    result = dos::programs::run_more(machine, dos::programs::command_tail(argc, argv), io);
  }
  if (result == dos::programs::kMoreInterrupted) {
    // Ended as Ctrl-C ends a DOS program, once the terminal is as it was.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
  return result;
}
