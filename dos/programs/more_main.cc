// Z:\MORE.COM (see more_filter.h).
#include "dos/host/host.h"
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
    dos::host::Host& host = *dos::host::posix_host();
    host.signal(host.process_id(), dos::host::Signal::interrupt);
  }
  return result;
}
