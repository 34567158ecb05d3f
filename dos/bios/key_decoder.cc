#include "dos/bios/key_decoder.h"

#include <array>
#include <utility>

namespace dos::bios {

namespace {

constexpr char kEsc = '\x1b';

// Scan codes of the US layout for the characters a key (with Shift or Ctrl)
// types. Control characters take the scan code of their letter.
constexpr std::array<std::uint8_t, 128> make_scan_codes() {
  std::array<std::uint8_t, 128> scan{};
  constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  constexpr std::array<std::uint8_t, 26> letter_scan = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    auto lower = static_cast<unsigned char>(letters[i]);
    scan[lower] = letter_scan[i];
    scan[lower - 0x20] = letter_scan[i];  // upper case
    scan[lower - 0x60] = letter_scan[i];  // Ctrl-letter
  }
  // Unshifted and shifted character of each remaining key.
  struct Pair { char plain; char shifted; std::uint8_t scan; };
  constexpr std::array<Pair, 21> keys = {{
      {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
      {'5', '%', 0x06}, {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09},
      {'9', '(', 0x0A}, {'0', ')', 0x0B}, {'-', '_', 0x0C}, {'=', '+', 0x0D},
      {'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27}, {'\'', '"', 0x28},
      {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34},
      {'/', '?', 0x35},
  }};
  for (const Pair& p : keys) {
    scan[static_cast<unsigned char>(p.plain)] = p.scan;
    scan[static_cast<unsigned char>(p.shifted)] = p.scan;
  }
  scan[' '] = 0x39;
  scan[0x00] = 0x03;  // Ctrl-@ is Ctrl-2
  scan[0x08] = 0x0E;  // Backspace rather than Ctrl-H
  scan[0x09] = 0x0F;  // Tab rather than Ctrl-I
  scan[0x0A] = 0x1C;  // Ctrl-Enter
  scan[0x0D] = 0x1C;  // Enter rather than Ctrl-M
  scan[0x1B] = 0x01;  // Esc
  scan[0x1C] = 0x2B;  // Ctrl-backslash
  scan[0x1D] = 0x1B;  // Ctrl-]
  scan[0x1E] = 0x07;  // Ctrl-6
  scan[0x1F] = 0x0C;  // Ctrl-minus
  return scan;
}

constexpr std::array<std::uint8_t, 128> kScanCodes = make_scan_codes();

bool in_range(char c, int low, int high) {
  auto u = static_cast<unsigned char>(c);
  return u >= low && u <= high;
}

}  // namespace

std::uint16_t ascii_key_code(unsigned char byte) {
  if (byte == 0x7F) return key::backspace;  // what most terminals send for it
  if (byte >= 0x80) return 0;
  return static_cast<std::uint16_t>(kScanCodes[byte] << 8 | byte);
}

std::vector<KeySequence> fallback_sequences() {
  return {
      // xterm and VT100 (SS3) forms.
      {"\x1bOP", key::f1}, {"\x1bOQ", key::f2}, {"\x1bOR", key::f3}, {"\x1bOS", key::f4},
      // VT220 and rxvt forms.
      {"\x1b[11~", key::f1}, {"\x1b[12~", key::f2}, {"\x1b[13~", key::f3},
      {"\x1b[14~", key::f4}, {"\x1b[15~", key::f5}, {"\x1b[17~", key::f6},
      {"\x1b[18~", key::f7}, {"\x1b[19~", key::f8}, {"\x1b[20~", key::f9},
      {"\x1b[21~", key::f10},
      // Linux console.
      {"\x1b[[A", key::f1}, {"\x1b[[B", key::f2}, {"\x1b[[C", key::f3},
      {"\x1b[[D", key::f4}, {"\x1b[[E", key::f5},
      // Cursor keys in normal and application mode.
      {"\x1b[A", key::up}, {"\x1b[B", key::down}, {"\x1b[C", key::right},
      {"\x1b[D", key::left}, {"\x1bOA", key::up}, {"\x1bOB", key::down},
      {"\x1bOC", key::right}, {"\x1bOD", key::left},
      {"\x1b[H", key::home}, {"\x1b[F", key::end}, {"\x1bOH", key::home},
      {"\x1bOF", key::end}, {"\x1b[1~", key::home}, {"\x1b[4~", key::end},
      {"\x1b[7~", key::home}, {"\x1b[8~", key::end},
      {"\x1b[2~", key::insert}, {"\x1b[3~", key::del},
      {"\x1b[5~", key::page_up}, {"\x1b[6~", key::page_down},
  };
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> table) : table_(std::move(table)) {}

std::vector<std::uint16_t> KeyDecoder::feed(std::string_view bytes) {
  held_.append(bytes);
  return run(false);
}

std::vector<std::uint16_t> KeyDecoder::flush() { return run(true); }

std::vector<std::uint16_t> KeyDecoder::run(bool final) {
  std::vector<std::uint16_t> keys;
  while (!held_.empty()) {
    std::size_t length = 0;
    std::uint16_t code = 0;
    Step step = decode_one(final, length, code);
    if (step == Step::wait) break;
    if (step == Step::key) keys.push_back(code);
    held_.erase(0, length);
  }
  return keys;
}

bool KeyDecoder::prefix_of_entry(std::string_view bytes) const {
  for (const KeySequence& entry : table_) {
    if (entry.bytes.size() > bytes.size() && std::string_view(entry.bytes).starts_with(bytes))
      return true;
  }
  return false;
}

// Decides the first key in `held_`: a key of `length` bytes, `length` bytes
// to drop, or wait for more bytes (only when not `final`).
KeyDecoder::Step KeyDecoder::decode_one(bool final, std::size_t& length,
                                        std::uint16_t& code) const {
  const std::string_view held = held_;
  if (!final && prefix_of_entry(held)) return Step::wait;

  length = 0;
  for (const KeySequence& entry : table_) {
    if (!entry.bytes.empty() && entry.bytes.size() > length && held.starts_with(entry.bytes)) {
      length = entry.bytes.size();
      code = entry.code;
    }
  }
  if (length > 0) return Step::key;

  const auto first = static_cast<unsigned char>(held[0]);
  if (held[0] == kEsc) {
    // An escape sequence that is in no table is dropped whole, so that an
    // unknown key or a terminal report never types its characters.
    if (held.size() == 1) {
      if (!final) return Step::wait;
      length = 1;
      code = key::escape;
      return Step::key;
    }
    std::size_t i = 2;
    if (held[1] == '[') {
      while (i < held.size() && in_range(held[i], 0x30, 0x3F)) ++i;  // parameters
      while (i < held.size() && in_range(held[i], 0x20, 0x2F)) ++i;  // intermediates
    }
    if (held[1] == '[' || held[1] == 'O') {
      if (i == held.size()) {
        if (!final) return Step::wait;
        length = held.size();
        return Step::skip;
      }
      if (in_range(held[i], 0x40, 0x7E)) {
        length = i + 1;
        return Step::skip;
      }
    }
    // Not a sequence: Esc, and what follows is a key of its own.
    length = 1;
    code = key::escape;
    return Step::key;
  }

  if (first >= 0x80) {
    // A UTF-8 character beyond ASCII: no key of this keyboard types it.
    std::size_t need = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    std::size_t i = 1;
    while (i <= need && i < held.size() && (static_cast<unsigned char>(held[i]) & 0xC0) == 0x80)
      ++i;
    if (i <= need && i == held.size() && !final) return Step::wait;
    length = i;
    return Step::skip;
  }

  length = 1;
  code = ascii_key_code(first);
  return Step::key;
}

}  // namespace dos::bios
