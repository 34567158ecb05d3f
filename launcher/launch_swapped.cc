/*
 * Runs one command as the argument of the command interpreter while the caller's memory sits in a
 * swap store. launch_swapped resolves the interpreter and the program, builds the command tail and
 * the environment block, prepares a store unless it is chaining, and hands over to swap_and_exec.
 * A failure before that point returns a result word of the launch itself, and the HeapBlock owners
 * free their DOS memory on the way out. state.swap_reached divides the two phases, and
 * launch_failure_text needs it to read a result word correctly.
 */
#include "launcher/launch_swapped.h"

#include <optional>

#include "launcher/dos_calls.h"
#include "launcher/find_interpreter.h"
#include "launcher/find_program.h"
#include "launcher/swap_directory.h"
#include "launcher/swap_exec.h"

namespace zymlan::launcher {
namespace {

// A heap buffer of the run-time library: a memory block of the program's,
// freed when it goes.
class HeapBlock {
 public:
  // A request for 0 bytes, for more than 0xFFFF paragraphs, or one that DOS refuses leaves
  // segment_ at 0, which ok() reports as failure. Sizes round up to whole paragraphs, so 17 bytes
  // take 2.
  HeapBlock(dos::Machine& machine, uint32_t bytes) : machine_(machine) {
    if (bytes == 0 || bytes > 0xFFFF0) return;
    dos::Registers regs;
    regs.ax = dos::function_ax(dos::dos_function::kAllocate);
    regs.bx = static_cast<uint16_t>((bytes + dos::kParagraphBytes - 1) / dos::kParagraphBytes);
    const dos::Registers out = int21(machine, regs);
    if (!out.carry()) segment_ = out.ax;
  }
  ~HeapBlock() {
    if (segment_ == 0) return;
    dos::Registers regs;
    regs.ax = dos::function_ax(dos::dos_function::kFree);
    regs.es = segment_;
    int21(machine_, regs);
  }
  // A copy would free the same segment a second time.
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;

  bool ok() const { return segment_ != 0; }
  uint16_t segment() const { return segment_; }
  // The caller keeps `at` plus the length within the bytes it asked for.
  void put(uint32_t at, std::string_view bytes) {
    for (const char c : bytes) machine_.arena().memory.write8(dos::FarPtr{segment_, 0}.linear() + at++, static_cast<uint8_t>(c));
  }

 private:
  dos::Machine& machine_;
  uint16_t segment_ = 0;
};

constexpr size_t kEnvironmentSlack = 32;
constexpr size_t kMaxEnvironmentLength = 0x8000;
constexpr size_t kTemplatePrefix = 2;  // the "$$" that the stepping never touches

}  // namespace

// The path must end in a name of the template's length. Letters passed over stay 'Z' and are not
// set back to 'A', so $$AAAAAA.AAZ leads to $$AAAAAA.ABZ, and $$AAAAAA.ZZZ to $$AAAAAB.ZZZ; from
// the template on there are 226 names in all.
bool next_swap_file_name(std::string& path) {
  const size_t start = path.size() - kSwapFileTemplate.size();
  size_t pos = path.size() - 1;
  // The position only moves back: past every 'Z' it finds, and past the dot.
  while (path[pos] == 'Z' || path[pos] == '.') {
    // Tested before stepping back, so the last name fails with the path unchanged.
    if (pos == start + kTemplatePrefix) return false;
    --pos;
  }
  ++path[pos];
  return true;
}

const char* launch_failure_text(uint16_t result, bool swap_reached) {
  if (swap_reached) {
    const bool swap_out_failed =
        result == swap_result::extra_block_vanished || result == swap_result::store_write_failed;
    return swap_out_failed ? "the memory could not be swapped out" : nullptr;
  }
  // The examine_path errors, 0201h to 0206h here, have no case of their own and take the default
  // text.
  switch (result) {
    case launch_result::no_store:
      return "no swap store could be set up";
    case launch_result::code_inside_resident_area:
      return "the swapping code lies inside the resident area";
    case launch_result::not_found:
      return "no program file of that name";
    case launch_result::no_interpreter:
      return "no command interpreter";
    case launch_result::no_memory_for_tail:
      return "no memory for the command line";
    case launch_result::tail_too_long:
      return "command line over 126 characters for the swapping launcher";
    case launch_result::no_memory_for_environment:
      return "no memory for the environment";
    default:
      return "the program's path cannot be examined";
  }
}

uint16_t launch_swapped(dos::Machine& machine, LauncherState& state, const ResidentCode& code,
                        std::string_view program_word, std::string_view arguments, uint16_t method_word,
                        const std::vector<std::string>& environment, SwapPlacement placement) {
  state.swap_reached = false;
  // 1 to 4: the program and the interpreter.
  std::string program_path(program_word.substr(0, text_limit(kProgramPathSize)));
  // The interpreter comes first because find_program accepts an empty word only when
  // interpreter_path is set.
  find_interpreter(machine, state);
  const int16_t kind = find_program(machine, state, program_path);
  // An error of -3 becomes 0203h, and a plain not_found stays 0200h.
  if (kind <= 0) return static_cast<uint16_t>(launch_result::not_found - kind);
  if (state.interpreter_path.empty()) return launch_result::no_interpreter;

  // 5. The tail; DOS passes on no more than 126 characters, and a cut tail
  // would run another command than the one asked for.
  std::string tail = state.interpreter_options + "/c ";
  if (kind != program_kind::interpreter_alone) tail += program_path;
  tail += ' ';
  tail += arguments;
  if (tail.size() > dos::Psp::kMaxTailLength) return launch_result::tail_too_long;
  HeapBlock tail_block(machine, static_cast<uint32_t>(tail.size() + 1));
  if (!tail_block.ok()) return launch_result::no_memory_for_tail;
  tail_block.put(0, std::string_view(tail.c_str(), tail.size() + 1));

  // 6. DOS runs the interpreter.
  program_path = state.interpreter_path;

  // 7. The environment block for the child.
  size_t sum = 0;
  for (const std::string& entry : environment) sum += entry.size() + 1;
  // Rounding down after adding 32 still leaves at least 17 bytes beyond the strings, so the
  // closing zero fits: a sum of 9 gives 41, cut to 32.
  const size_t length = sum == 0 ? 0 : (sum + kEnvironmentSlack) / dos::kParagraphBytes * dos::kParagraphBytes;
  std::optional<HeapBlock> environment_block;
  if (length != 0) {
    if (length > kMaxEnvironmentLength) return launch_result::no_memory_for_environment;
    environment_block.emplace(machine, static_cast<uint32_t>(length));
    if (!environment_block->ok()) return launch_result::no_memory_for_environment;
    uint32_t at = 0;
    for (const std::string& entry : environment) {
      environment_block->put(at, std::string_view(entry.c_str(), entry.size() + 1));
      at += static_cast<uint32_t>(entry.size() + 1);
    }
    // An empty string ends the list.
    environment_block->put(at, std::string_view("\0", 1));
  }

  // 8 and 9. The store.
  uint16_t method = method_word;
  SwapSession session(machine, placement);
  // A chained launch ends the process after the child, so there is nothing to read back and no
  // store is prepared.
  const bool chain = (method & method_bits::chain) != 0;
  if (!chain) {
    std::string swap_path;
    if (method & method_bits::file) {
      if (!find_swap_directory(machine, state, swap_path)) {
        // Without a directory the file method is dropped, and prepare_swap gets only the bits that
        // remain.
        method &= static_cast<uint16_t>(~method_bits::file);
      } else if (machine.dos_version().major >= 3) {
        method |= method_bits::unique_name;
      } else {
        swap_path += kSwapFileTemplate;
        bool named = true;
        while (named && file_exists(machine, swap_path)) named = next_swap_file_name(swap_path);
        // Every name taken: the file cannot serve.
        if (!named) method &= static_cast<uint16_t>(~method_bits::file);
      }
    }
    if (!environment_block) method |= method_bits::keep_environment;
    const int8_t prepared = prepare_swap(session, method, swap_path);
    // A prepare_swap error of -1 becomes 0101h, and -2 becomes 0102h.
    if (prepared < 0) return static_cast<uint16_t>(0x0100 - prepared);
  }

  // 10 and 11 (the buffers go with their owners).
  const dos::FarPtr block{environment_block ? environment_block->segment() : uint16_t{0}, 0};
  // Set after the last early return, since from here on the word comes from swap_and_exec.
  state.swap_reached = true;
  return swap_and_exec(session, code, method, program_path, tail, static_cast<uint16_t>(length), block);
}

}  // namespace zymlan::launcher
