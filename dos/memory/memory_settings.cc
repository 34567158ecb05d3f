/*
 * Overlays settings from environment strings on EMS and XMS options that the caller has already
 * filled in. Each variable is looked up separately, and text that does not parse leaves its option
 * as it was, so the incoming values act as defaults.
 */
#include "dos/memory/memory_settings.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace dos {
namespace {

std::optional<std::string_view> value_of(const std::vector<std::string>& env, std::string_view name) {
  for (const std::string& entry : env) {
    std::string_view e = entry;
    // Requiring '=' right after the name keeps DOS_EMS from matching DOS_EMS_FAIL. The first
    // matching entry wins, and "NAME=" gives an empty value, not nullopt.
    if (e.size() > name.size() && e.substr(0, name.size()) == name && e[name.size()] == '=') {
      return e.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::optional<uint32_t> number(std::string_view text, uint32_t limit) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must take up the whole text, so "64k", an empty text and a number too big for 32
  // bits are all refused.
  if (error != std::errc() || end != text.data() + text.size() || value > limit) return std::nullopt;
  return value;
}

// "off" or a size in KiB; false for anything else.
bool presence_and_size(std::string_view text, bool& present, uint32_t& kib, uint32_t limit) {
  // The size is left untouched here, so the caller's value must already be set.
  if (text == "off") {
    present = false;
    return true;
  }
  const std::optional<uint32_t> size = number(text, limit);
  if (!size) return false;
  present = true;
  kib = *size;
  return true;
}

// "allocate" or "<what>:<n>" with n from 1.
void failure(std::string_view text, std::string_view what, bool& refuse, uint32_t& at) {
  if (text == "allocate") {
    refuse = true;
    return;
  }
  // The length test demands at least one character after the colon and keeps the index in range:
  // "map:3" passes, "map:" does not.
  if (text.size() <= what.size() + 1 || text.substr(0, what.size()) != what || text[what.size()] != ':') return;
  const std::optional<uint32_t> n = number(text.substr(what.size() + 1), UINT32_MAX);
  if (n && *n > 0) at = *n;
}

}  // namespace

void apply_memory_settings(const std::vector<std::string>& host_env, EmsOptions& ems, XmsOptions& xms) {
  constexpr uint32_t kPageKiB = 16;
  if (const auto text = value_of(host_env, "DOS_EMS")) {
    // Starts from the current size, so that "off" writes the same page count back.
    uint32_t kib = uint32_t{ems.pages} * kPageKiB;
    // Rounds down to whole pages: 100 KiB gives 6. The limit keeps the page count within 0x7FFF.
    if (presence_and_size(*text, ems.present, kib, 0x7FFF * kPageKiB)) ems.pages = static_cast<uint16_t>(kib / kPageKiB);
  }
  if (const auto text = value_of(host_env, "DOS_EMS_VERSION")) {
    // m.n as the BCD byte of function 46h.
    if (text->size() == 3 && (*text)[1] == '.' && (*text)[0] >= '1' && (*text)[0] <= '9' && (*text)[2] >= '0' &&
        (*text)[2] <= '9') {
      // One digit per nibble: "3.2" gives 0x32.
      ems.version = static_cast<uint8_t>(((*text)[0] - '0') << 4 | ((*text)[2] - '0'));
    }
  }
  if (const auto text = value_of(host_env, "DOS_EMS_FAIL")) {
    failure(*text, "map", ems.refuse_allocation, ems.fail_map_at);
  }
  if (const auto text = value_of(host_env, "DOS_XMS")) {
    uint32_t kib = xms.kib;
    if (presence_and_size(*text, xms.present, kib, 0xFFFF)) xms.kib = static_cast<uint16_t>(kib);
  }
  if (const auto text = value_of(host_env, "DOS_XMS_FAIL")) {
    failure(*text, "move", xms.refuse_allocation, xms.fail_move_at);
  }
}

}  // namespace dos
