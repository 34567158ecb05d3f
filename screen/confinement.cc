#include "screen/confinement.h"

#include "dos/function_numbers.h"
#include "screen/video.h"

namespace zymlan::screen {
namespace {

constexpr uint8_t kConsoleOutput = 0x29;

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kTab = 0x09;
constexpr int kTabStop = 8;

}  // namespace

Confinement::Confinement(dos::Machine& machine) : machine_(machine) {
  // The handler holds the record itself, so it reads nothing of the service.
  handler_ = machine_.arena().interrupts.install_handler(
      [&machine, record = record_](dos::Registers& regs) { handle(machine, *record, regs); });
}

Confinement::~Confinement() { machine_.arena().interrupts.remove_handler(handler_); }

void Confinement::confine_console_output(uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                                         uint8_t right) {
  *record_ = Record{top, left, bottom, right, attribute};

  dos::Registers get;
  get.set_ah(dos::dos_function::kGetVector);
  get.set_al(kConsoleOutput);
  machine_.interrupt(dos::dos_function::kVector, get);
  saved_ = dos::FarPtr{get.es, get.bx};

  dos::Registers set;
  set.set_ah(dos::dos_function::kSetVector);
  set.set_al(kConsoleOutput);
  set.ds = handler_.segment;
  set.dx = handler_.offset;
  machine_.interrupt(dos::dos_function::kVector, set);
}

void Confinement::release_console_output() {
  dos::Registers set;
  set.set_ah(dos::dos_function::kSetVector);
  set.set_al(kConsoleOutput);
  set.ds = saved_.segment;
  set.dx = saved_.offset;
  machine_.interrupt(dos::dos_function::kVector, set);
}

// Entered with the character in AL, which it leaves as it was, like every
// register of the caller.
void Confinement::handle(dos::Machine& machine, const Record& record, dos::Registers& regs) {
  const uint8_t character = regs.al();
  if (character == kCarriageReturn) return;
  Video bios(machine);
  auto new_line = [&] {
    bios.region_scroll_up(record.top, record.left, record.bottom, record.right, record.attribute, 1);
    bios.cursor_set(record.left, record.bottom);
  };
  if (character == kLineFeed) {
    new_line();
    return;
  }
  if (character == kTab) {
    // Blanks up to the next multiple of 8 columns of the rectangle, as
    // DOS's console output expands a tab; one that meets the right column
    // ends at the start of a fresh row.
    do {
      if (bios.cursor_column() >= record.right) {
        new_line();
        return;
      }
      bios.teletype(' ');
    } while ((bios.cursor_column() - record.left) % kTabStop != 0);
    return;
  }
  if (bios.cursor_column() == record.right) new_line();
  bios.teletype(character);
}

}  // namespace zymlan::screen
