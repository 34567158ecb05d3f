// The per-drive transfer statistics and their 370-byte file image.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zymlan {

constexpr int kStatsSlots = 28;
constexpr int OTHER_SLOT = 26;  // origins that do not begin with A..Z
constexpr int TOTAL_SLOT = 27;
constexpr size_t kStatsImageSize = 370;

struct TransferStats {
  uint16_t file_mark = 0;
  std::array<char, 16> from_date{};  // MM/DD/YY, NUL-terminated
  std::array<char, 16> from_time{};  // HH:MM:SS, NUL-terminated
  std::array<float, kStatsSlots> files{};
  std::array<float, kStatsSlots> bytes{};
  std::array<float, kStatsSlots> seconds{};
};

// The file image: little-endian integers, IEEE single-precision counters,
// whatever the host.
std::array<uint8_t, kStatsImageSize> encode_stats(const TransferStats& stats);
// Overlays the leading bytes of an image (a short file fills only as many
// leading bytes as it holds); bytes past the image are ignored.
void decode_stats(std::span<const uint8_t> image, TransferStats& stats);

// Zeroes every counter and stamps the From date and time; the mark is kept.
void reset_stats(TransferStats& stats, std::string_view date_text, std::string_view time_text);
// `bytes` and `seconds` whole, however large the copy: each counter takes
// them rounded once, as 64-bit integers load on the x87.
void add_transfer(TransferStats& stats, int slot, int64_t bytes, int64_t seconds);
int stats_slot_for(std::string_view origin_path);

// bytes / seconds truncated to an unsigned 32-bit number; 0 without seconds
// and for counters that are not finite numbers (an edited file).
uint32_t transfer_rate(const TransferStats& stats, int slot);

// A text field of the record, up to its terminator (never past its 16 bytes).
std::string field_text(const std::array<char, 16>& field);

}  // namespace zymlan
