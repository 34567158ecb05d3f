#include "dos/memory/arena.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

#include "dos/memory/mcb.h"

namespace dos {

namespace {

constexpr uint8_t kTerminateVector = 0x22;
constexpr uint8_t kBreakVector = 0x23;
constexpr uint16_t kKiBParagraphs = 1024 / kParagraphBytes;

uint16_t checked_top(uint16_t top) {
  if (top > kConventionalTopSegment || top <= kFirstMcbSegment + 1) {
    throw std::invalid_argument("conventional memory top outside the arena");
  }
  return top;
}

uint16_t paragraphs_for(size_t bytes) {
  return static_cast<uint16_t>((bytes + kParagraphBytes - 1) / kParagraphBytes);
}

// The MCB name DOS gives a program block: the file name without extension,
// at most 8 characters, upper case.
std::string block_name(std::string_view path) {
  const size_t slash = path.find_last_of("\\/:");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  path = path.substr(0, std::min(path.find('.'), path.size()));
  std::string name(path.substr(0, Mcb::kNameLength));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

uint16_t allocate_or_throw(McbAllocator& blocks, uint16_t owner, uint16_t paragraphs) {
  const Result<uint16_t> segment = blocks.allocate_for(owner, paragraphs);
  if (!segment.ok()) throw std::invalid_argument("conventional memory too small for the program");
  return *segment;
}

}  // namespace

Arena::Arena(const ArenaOptions& options)
    : blocks(memory, checked_top(options.conventional_top)), interrupts(memory) {
  if (options.program_paragraphs < Psp::kParagraphs) {
    throw std::invalid_argument("program block smaller than a PSP");
  }
  memory.write16(kBiosDataSegment, kBiosMemorySizeOffset,
                 static_cast<uint16_t>(blocks.top_segment() / kKiBParagraphs));

  // The interpreter's PSP block owns itself and is its own parent, as the
  // first command interpreter's is.
  parent_psp_segment = allocate_or_throw(blocks, Mcb::kOwnerDos, Psp::kParagraphs);
  Mcb(memory, static_cast<uint16_t>(parent_psp_segment - 1)).set_owner(parent_psp_segment);
  Mcb(memory, static_cast<uint16_t>(parent_psp_segment - 1)).set_name("COMMAND");
  parent_psp().initialize(static_cast<uint16_t>(parent_psp_segment + Psp::kParagraphs),
                          parent_psp_segment);

  // DOS allocates the environment before the program block, so it lies below.
  const std::vector<uint8_t> environment =
      encode_environment(options.environment, options.program_path);
  const uint16_t environment_segment =
      allocate_or_throw(blocks, Mcb::kOwnerDos, paragraphs_for(environment.size()));
  psp_segment = allocate_or_throw(blocks, Mcb::kOwnerDos, options.program_paragraphs);
  Mcb(memory, static_cast<uint16_t>(environment_segment - 1)).set_owner(psp_segment);
  Mcb program(memory, static_cast<uint16_t>(psp_segment - 1));
  program.set_owner(psp_segment);
  program.set_name(block_name(options.program_path));
  std::span<uint8_t> environment_bytes =
      memory.bytes(environment_segment, static_cast<uint32_t>(environment.size()));
  std::copy(environment.begin(), environment.end(), environment_bytes.begin());

  Psp own = psp();
  own.initialize(static_cast<uint16_t>(psp_segment + options.program_paragraphs),
                 parent_psp_segment);
  own.set_environment(environment_segment);
  own.set_command_tail(options.command_tail);
  own.save_exit_vectors(interrupts.get_vector(kTerminateVector),
                        interrupts.get_vector(kBreakVector),
                        interrupts.get_vector(InterruptTable::kCriticalError));
  blocks.set_current_psp(psp_segment);
}

Result<ByteBlock> Arena::allocate_bytes(uint32_t count) {
  if (count > uint32_t{0xFFFF} * kParagraphBytes) return Result<ByteBlock>::failure(Error::no_memory);
  const Result<uint16_t> segment = blocks.allocate(paragraphs_for(count));
  if (!segment.ok()) return Result<ByteBlock>::failure(segment.error());
  return ByteBlock{*segment, memory.bytes(*segment, count)};
}

uint32_t Arena::largest_free_bytes() const {
  return uint32_t{blocks.largest_free_paragraphs()} * kParagraphBytes;
}

}  // namespace dos
