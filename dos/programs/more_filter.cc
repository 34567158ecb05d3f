#include "dos/programs/more_filter.h"

#include <string>

#include "dos/host/terminal.h"
#include "dos/programs/tail_items.h"
#include "dos/shell/output.h"

namespace dos::programs {
namespace {

constexpr const char* kHelp =
    "Displays output one screen at a time.\n"
    "\n"
    "MORE < [drive:][path]filename\n"
    "command-name | MORE\n"
    "\n"
    "  [drive:][path]filename  Specifies a file to display one screen at a time.\n"
    "  command-name            Specifies a command whose output will be displayed.\n";

constexpr std::string_view kPrompt = "-- More --";
constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint8_t kGetVideoMode = 0x0F;
constexpr int kDefaultColumns = 80;
constexpr char kBell = 7;
constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr int kCtrlC = 3;

// The screen's width, as interrupt 10h function 0Fh gives it.
int screen_columns(Machine& machine) {
  Registers regs;
  regs.set_ah(kGetVideoMode);
  if (!machine.interrupt(kVideoInterrupt, regs) || regs.ah() == 0) return kDefaultColumns;
  return regs.ah();
}

// Where the cursor would be on the screen, counted as DOS's MORE counts
// it: rows and columns from 1, a character past the last column going on
// at the start of the next row.
struct Cursor {
  int row = 1;
  int column = 1;

  void advance(char c, int columns) {
    switch (c) {
      case '\r': column = 1; break;
      case '\n': ++row; break;
      case kBackspace: if (column > 1) --column; break;
      case kTab: column = ((column + 7) & ~7) + 1; break;
      case kBell: break;
      default:
        if (++column > columns) {
          ++row;
          column = 1;
        }
    }
  }
};

// Waits for a key when one can come; false for Ctrl-C.
bool wait_for_key(Machine& machine) {
  bios::Keyboard& keyboard = machine.keyboard();
  if (!keyboard.has_source()) return true;
  const host::Terminal raw(host::kStandardInput);
  keyboard.wait_for_key(-1);
  const int key = keyboard.read_key();
  return key != bios::Keyboard::kCtrlBreak && (key & 0xFF) != kCtrlC;
}

}  // namespace

int run_more(Machine& machine, std::string_view tail, Streams& io) {
  host::Host& host = machine.host();
  if (asks_for_help(split_tail(tail))) {
    shell::write_text(host, io.output, kHelp);
    return 0;
  }
  const int rows = machine.video().rows();
  const int columns = screen_columns(machine);
  std::string out = "\r\n";
  Cursor cursor;
  std::string piece;
  while (io.input.read(piece)) {
    for (char c : piece) {
      out += c;
      cursor.advance(c, columns);
      if (cursor.row < rows) continue;
      shell::write_bytes(host, io.output, out);
      out.clear();
      shell::write_bytes(host, io.error, kPrompt);
      const bool go_on = wait_for_key(machine);
      shell::write_bytes(host, io.error, "\r\n\r\n");
      if (!go_on) return kMoreInterrupted;
      cursor = Cursor{};
    }
    piece.clear();
    // What came so far shows at once, but a CR LF is never split.
    if (const size_t lf = out.rfind('\n'); lf != std::string::npos) {
      shell::write_bytes(host, io.output, std::string_view(out).substr(0, lf + 1));
      out.erase(0, lf + 1);
    }
  }
  shell::write_bytes(host, io.output, out);
  return 0;
}

}  // namespace dos::programs
