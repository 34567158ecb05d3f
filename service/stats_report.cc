// The statistics table, the status line and the STATS and RESET requests.
#include "dos/drives.h"
#include "screen/format.h"
#include "service/service.h"

namespace zym {

void Service::show_status_line() {
  screen_.printf(1, window::kActivity, "\r%s [F1=stats; F3=exit] [files: %.0f  bytes: %.0f  cps: %lu]",
                 screen_.is_fullscreen() ? "" : time_text_.c_str(),
                 static_cast<double>(stats_.files[TOTAL_SLOT]), static_cast<double>(stats_.bytes[TOTAL_SLOT]),
                 static_cast<unsigned long>(transfer_rate(stats_, TOTAL_SLOT)));
}

void Service::show_stats_table() {
  refresh_date();
  refresh_time();
  const std::string from_date = field_text(stats_.from_date);
  const std::string from_time = field_text(stats_.from_time);
  screen_.printf(1, window::kActivity, "\r\r  Transfer Statistics From %s at %s to %s at %s\r  \r",
                 from_date.c_str(), from_time.c_str(), date_text_.c_str(), time_text_.c_str());
  screen_.printf(1, window::kActivity, "  drive       files         bytes       seconds     bytes/sec\r  \r");
  auto row = [this](int slot) {
    return std::tuple(static_cast<double>(stats_.files[static_cast<size_t>(slot)]),
                      static_cast<double>(stats_.bytes[static_cast<size_t>(slot)]),
                      static_cast<double>(stats_.seconds[static_cast<size_t>(slot)]),
                      static_cast<unsigned long>(transfer_rate(stats_, slot)));
  };
  for (int slot = 0; slot < OTHER_SLOT; ++slot) {
    if (!(stats_.files[static_cast<size_t>(slot)] > 0.0f)) continue;
    auto [files, bytes, seconds, rate] = row(slot);
    screen_.printf(1, window::kActivity, "    %c  %12.0f  %12.0f  %12.0f  %12lu\r", 'A' + slot, files, bytes,
                   seconds, rate);
  }
  if (stats_.files[OTHER_SLOT] > 0.0f) {
    auto [files, bytes, seconds, rate] = row(OTHER_SLOT);
    screen_.printf(1, window::kActivity, "    ?  %12.0f  %12.0f  %12.0f  %12lu\r", files, bytes, seconds, rate);
  }
  auto [files, bytes, seconds, rate] = row(TOTAL_SLOT);
  screen_.printf(1, window::kActivity, "  \r  ***  %12.0f  %12.0f  %12.0f  %12lu\r", files, bytes, seconds, rate);
  refresh_time();
  show_status_line();
}

HandlerResult Service::handle_stats() {
  screen_.history_line("%c%c %8s %8s %-5s %-32.32s %s", history_id(), line_id_[1], date_text_.c_str(),
                       time_text_.c_str(), dos::dos_upper(request_.function_word).c_str(), "",
                       request_.request_note.c_str());
  std::optional<dos::TextWriter> writer = open_response();
  if (!writer) return HandlerResult::abandoned;
  refresh_date();
  refresh_time();
  std::string report = format(" Transfer Statistics From %s at %s to %s at %s\n\n",
                              field_text(stats_.from_date).c_str(), field_text(stats_.from_time).c_str(),
                              date_text_.c_str(), time_text_.c_str());
  report += " drive       files         bytes       seconds     bytes/sec\n\n";
  auto line = [this](const char* label_format, int slot) {
    const size_t s = static_cast<size_t>(slot);
    return format(label_format, static_cast<double>(stats_.files[s]), static_cast<double>(stats_.bytes[s]),
                  static_cast<double>(stats_.seconds[s]), static_cast<unsigned long>(transfer_rate(stats_, slot)));
  };
  for (int slot = 0; slot < OTHER_SLOT; ++slot) {
    if (!(stats_.files[static_cast<size_t>(slot)] > 0.0f)) continue;
    const size_t s = static_cast<size_t>(slot);
    report += format("   %c  %12.0f  %12.0f  %12.0f  %12lu\n", 'A' + slot, static_cast<double>(stats_.files[s]),
                     static_cast<double>(stats_.bytes[s]), static_cast<double>(stats_.seconds[s]),
                     static_cast<unsigned long>(transfer_rate(stats_, slot)));
  }
  if (stats_.files[OTHER_SLOT] > 0.0f) report += line("   ?  %12.0f  %12.0f  %12.0f  %12lu\n", OTHER_SLOT);
  report += "\n";
  report += line("****  %12.0f  %12.0f  %12.0f  %12lu\n \n", TOTAL_SLOT);
  writer->write(report);
  finish_response(*writer);
  write_log_line("STATS");
  show_stats_table();
  return HandlerResult::completed;
}

HandlerResult Service::handle_reset() {
  screen_.history_line("%c%c %8s %8s %-5s %-32.32s %s", history_id(), line_id_[1], date_text_.c_str(),
                       time_text_.c_str(), dos::dos_upper(request_.function_word).c_str(), "",
                       request_.request_note.c_str());
  stamp_reset();
  save_stats();
  if (!write_response("ZYMLAN statistics: reset complete.")) return HandlerResult::abandoned;
  write_log_line("RESET");
  refresh_time();
  show_status_line();
  return HandlerResult::completed;
}

}  // namespace zym
