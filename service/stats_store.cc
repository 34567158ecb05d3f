// Loading and saving the statistics file.
#include "service/date_text.h"
#include "service/service.h"

namespace zymlan {
namespace {

constexpr const char* kStatsFile = "ZYMLAN.DAT";
constexpr const char* kOldStatsFile = "ZYMNFS.DAT";  // read, never written

}  // namespace

bool read_stats_file(dos::FileSystem& files, const std::string& directory, TransferStats& stats,
                     const dos::DateTime& now) {
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  dos::Result<dos::File> file = files.open(dir + kStatsFile, {dos::Access::read, dos::Share::deny_none});
  if (!file.ok()) file = files.open(dir + kOldStatsFile, {dos::Access::read, dos::Share::deny_none});
  reset_stats(stats, date_text_of(now), time_text_of(now));
  if (!file.ok()) return false;
  std::array<uint8_t, kStatsImageSize> image{};
  size_t filled = 0;
  bool failed = false;
  while (filled < image.size()) {
    dos::Result<size_t> n = file->read(std::span(image).subspan(filled));
    if (!n.ok()) failed = true;
    if (!n.ok() || *n == 0) break;
    filled += *n;
  }
  decode_stats(std::span(image).first(filled), stats);
  if (failed || stats.file_mark != 0) reset_stats(stats, date_text_of(now), time_text_of(now));
  return true;
}

void Service::load_stats() {
  read_stats_file(machine_.files(), "", stats_, machine_.clock().now());
  show_stats_table();
}

dos::Error Service::save_stats() {
  // Written whole or not at all: a kill or a full disk never leaves a
  // short statistics file, and a link to it stays a link.
  stats_.file_mark = 0;
  const std::array<uint8_t, kStatsImageSize> image = encode_stats(stats_);
  // A link of its name is followed only where no one else can put one.
  dos::FileSystem& files = machine_.files();
  const bool shared = files.directory_shared(kStatsFile);
  const dos::Error saved = files.write_whole(kStatsFile, image, !shared);
  // One message when saving starts to fail, the next only after a save
  // that worked: the hourly save must not fill the window.
  if (saved != dos::Error::none && !stats_save_failed_) {
    const bool link = shared && files.is_link(kStatsFile);
    screen_.printf(1, screen::window::kActivity, "  cannot save the statistics to %s: %s\r", kStatsFile,
                   link ? "a symbolic link in a directory others can write" : dos::error_text(saved));
  }
  stats_save_failed_ = saved != dos::Error::none;
  return saved;
}

}  // namespace zymlan
