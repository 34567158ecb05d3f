// Loading and saving the statistics file.
#include "service/service.h"

namespace zym {
namespace {

constexpr const char* kStatsFile = "ZYMLAN.DAT";
constexpr const char* kOldStatsFile = "ZYMNFS.DAT";  // read, never written
constexpr const char* kStatsTemp = "ZYMLAN.$$D";

}  // namespace

void Service::load_stats() {
  dos::FileSystem& files = machine_.files();
  dos::Result<dos::File> file = files.open(kStatsFile, {dos::Access::read, dos::Share::deny_none});
  if (!file.ok()) file = files.open(kOldStatsFile, {dos::Access::read, dos::Share::deny_none});
  stamp_reset();
  if (file.ok()) {
    std::array<uint8_t, kStatsImageSize> image{};
    size_t filled = 0;
    bool failed = false;
    while (filled < image.size()) {
      dos::Result<size_t> n = file->read(std::span(image).subspan(filled));
      if (!n.ok()) failed = true;
      if (!n.ok() || *n == 0) break;
      filled += *n;
    }
    decode_stats(std::span(image).first(filled), stats_);
    if (failed || stats_.file_mark != 0) stamp_reset();
  }
  show_stats_table();
}

void Service::save_stats() {
  // The image goes to a temporary that replaces the file in one rename, so
  // a kill or a full disk never leaves a short statistics file.
  dos::FileSystem& files = machine_.files();
  dos::Result<dos::File> file = files.create(kStatsTemp);
  if (!file.ok()) return;
  stats_.file_mark = 0;
  const std::array<uint8_t, kStatsImageSize> image = encode_stats(stats_);
  dos::Result<size_t> written = file->write(image);
  const bool complete = written.ok() && *written == image.size() && file->sync() == dos::Error::none;
  file->close();
  if (!complete || files.replace(kStatsTemp, kStatsFile) != dos::Error::none) files.remove(kStatsTemp);
}

}  // namespace zym
