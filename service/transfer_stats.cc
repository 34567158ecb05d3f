/*
 * Keeps files, bytes and seconds as float counters per slot, and converts them to and from a fixed
 * byte image. add_transfer() counts a copy in its own slot and in the total; stats_slot_for()
 * finds that slot from the origin's first letter. The rate is not stored: transfer_rate() works it
 * out from the counters when asked. encode_stats() and decode_stats() share the offsets below, so
 * moving one makes existing images read wrongly.
 */
#include "service/transfer_stats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace zymlan {
namespace {

constexpr size_t kDateOffset = 2;
constexpr size_t kTimeOffset = 18;
// Each counter block starts 112 bytes after the one before, room for 28 four-byte floats.
constexpr size_t kFilesOffset = 34;
constexpr size_t kBytesOffset = 146;
constexpr size_t kSecondsOffset = 258;
static_assert(kSecondsOffset + 4 * kStatsSlots == kStatsImageSize);

// Low byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Copies at most 15 characters, so a zero byte always ends the field, and clears what a longer old
// text left.
void set_text(std::array<char, 16>& field, std::string_view text) {
  field.fill('\0');
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size() - 1));
}

// The counter plus the integer, rounded to single precision once, as the
// x87 adds them (FILD, FADD, FSTP): the integer is not rounded on its own
// first. The sum is formed in extended precision, as the x87 forms it; for
// counters that hold whole numbers below 2^63 it is exact there, so the
// one rounding is that of the stored result.
float add_rounded(float counter, int64_t value) {
  static_assert(std::numeric_limits<long double>::digits >= 64, "the x87's 64-bit significand");
  // A float has 24 significant bits, so a counter at 16777216 stays there when 1 is added.
  return static_cast<float>(static_cast<long double>(counter) + static_cast<long double>(value));
}

}  // namespace

std::array<uint8_t, kStatsImageSize> encode_stats(const TransferStats& stats) {
  std::array<uint8_t, kStatsImageSize> image{};
  image[0] = static_cast<uint8_t>(stats.file_mark);
  image[1] = static_cast<uint8_t>(stats.file_mark >> 8);
  std::memcpy(&image[kDateOffset], stats.from_date.data(), 16);
  std::memcpy(&image[kTimeOffset], stats.from_time.data(), 16);
  for (int i = 0; i < kStatsSlots; ++i) {
    const size_t at = static_cast<size_t>(4 * i);
    put32(&image[kFilesOffset + at], std::bit_cast<uint32_t>(stats.files[static_cast<size_t>(i)]));
    put32(&image[kBytesOffset + at], std::bit_cast<uint32_t>(stats.bytes[static_cast<size_t>(i)]));
    put32(&image[kSecondsOffset + at], std::bit_cast<uint32_t>(stats.seconds[static_cast<size_t>(i)]));
  }
  return image;
}

void decode_stats(std::span<const uint8_t> image, TransferStats& stats) {
  // Starting from the current values lets a short image replace only the bytes it has: one of 34
  // bytes sets the mark and the two texts and leaves the counters alone.
  std::array<uint8_t, kStatsImageSize> full = encode_stats(stats);
  std::memcpy(full.data(), image.data(), std::min(image.size(), full.size()));
  stats.file_mark = static_cast<uint16_t>(full[0] | full[1] << 8);
  std::memcpy(stats.from_date.data(), &full[kDateOffset], 16);
  std::memcpy(stats.from_time.data(), &full[kTimeOffset], 16);
  for (int i = 0; i < kStatsSlots; ++i) {
    const size_t at = static_cast<size_t>(4 * i);
    stats.files[static_cast<size_t>(i)] = std::bit_cast<float>(get32(&full[kFilesOffset + at]));
    stats.bytes[static_cast<size_t>(i)] = std::bit_cast<float>(get32(&full[kBytesOffset + at]));
    stats.seconds[static_cast<size_t>(i)] = std::bit_cast<float>(get32(&full[kSecondsOffset + at]));
  }
}

void reset_stats(TransferStats& stats, std::string_view date_text, std::string_view time_text) {
  stats.files.fill(0.0f);
  stats.bytes.fill(0.0f);
  stats.seconds.fill(0.0f);
  set_text(stats.from_date, date_text);
  set_text(stats.from_time, time_text);
}

void add_transfer(TransferStats& stats, int slot, int64_t bytes, int64_t seconds) {
  // An index out of range is counted under OTHER_SLOT, so the copy still reaches the total.
  if (slot < 0 || slot > OTHER_SLOT) slot = OTHER_SLOT;
  for (size_t s : {static_cast<size_t>(slot), static_cast<size_t>(TOTAL_SLOT)}) {
    stats.files[s] = add_rounded(stats.files[s], 1);
    stats.bytes[s] = add_rounded(stats.bytes[s], bytes);
    stats.seconds[s] = add_rounded(stats.seconds[s], seconds);
  }
}

int stats_slot_for(std::string_view origin_path) {
  if (origin_path.empty()) return OTHER_SLOT;
  char c = origin_path[0];
  // Lower case is folded first, so "c:\x" and "C:\x" both give slot 2.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return (c >= 'A' && c <= 'Z') ? c - 'A' : OTHER_SLOT;
}

uint32_t transfer_rate(const TransferStats& stats, int slot) {
  const float seconds = stats.seconds[static_cast<size_t>(slot)];
  // Written as a negation so that a NaN, which a decoded image can hold, also gives 0.
  if (!(seconds > 0.0f)) return 0;
  const double rate = std::trunc(static_cast<double>(stats.bytes[static_cast<size_t>(slot)]) / seconds);
  if (!std::isfinite(rate)) return 0;
  // The low 32 bits of the integer.
  const double wrapped = std::fmod(rate, 4294967296.0);
  // Goes through int64_t because a negative double cannot be converted directly to an unsigned
  // type. A rate of 4294967301 comes out as 5.
  return static_cast<uint32_t>(static_cast<int64_t>(wrapped));
}

// A field decoded from an image may fill all 16 bytes without a zero, so the search is bounded by
// the field's size.
std::string field_text(const std::array<char, 16>& field) {
  const char* end = static_cast<const char*>(std::memchr(field.data(), '\0', field.size()));
  return std::string(field.data(), end ? static_cast<size_t>(end - field.data()) : field.size());
}

}  // namespace zymlan
