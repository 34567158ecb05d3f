// The statistics table, the status line and the STATS and RESET requests.
#include "dos/drives.h"
#include "dos/format.h"
#include "dos/host/service_manager.h"
#include "service/service.h"

namespace zymlan {

void Service::show_history_line(const std::string& argument) {
  screen_.history_line("%c%c %8s %8s %-5s %-32.32s %s", history_id(), line_id_[1], date_text_.c_str(),
                       time_text_.c_str(), dos::dos_upper(request_.function_word).c_str(), argument.c_str(),
                       request_.request_note.c_str());
}

// The time appears only without the full screen. The counters are floats holding whole numbers, so
// %.0f prints them without a fraction, and the rate is cast because %lu needs an unsigned long.
void Service::show_status_line() {
  screen_.printf(1, screen::window::kActivity, "\r%s [F1=stats; F3=exit] [files: %.0f  bytes: %.0f  cps: %lu]",
                 screen_.is_fullscreen() ? "" : time_text_.c_str(),
                 static_cast<double>(stats_.files[TOTAL_SLOT]), static_cast<double>(stats_.bytes[TOTAL_SLOT]),
                 static_cast<unsigned long>(transfer_rate(stats_, TOTAL_SLOT)));
}

void Service::tell_status() {
  const std::string counts = dos::format("files: %.0f  bytes: %.0f  cps: %lu", static_cast<double>(stats_.files[TOTAL_SLOT]),
                                         static_cast<double>(stats_.bytes[TOTAL_SLOT]),
                                         static_cast<unsigned long>(transfer_rate(stats_, TOTAL_SLOT)));
  // Until a request has been noted this reads "Waiting for requests; files: ...". The counts come
  // from the loaded statistics, so they need not start at zero.
  dos::host::notify_status((last_request_.empty() ? std::string("Waiting for requests") : last_request_) + "; " +
                           counts);
}

namespace {

struct Row {
  double files, bytes, seconds;
  unsigned long rate;
};

// The slot is not checked here: it must be a valid index, up to TOTAL_SLOT.
Row row_of(const TransferStats& stats, int slot) {
  const size_t s = static_cast<size_t>(slot);
  return {stats.files[s], stats.bytes[s], stats.seconds[s], transfer_rate(stats, slot)};
}

// A slot's row is shown only when it counted files.
bool has_files(const TransferStats& stats, int slot) { return stats.files[static_cast<size_t>(slot)] > 0.0f; }

}  // namespace

void Service::show_stats_table() {
  // The heading gives these texts as the end of the period, so they must be current before it is
  // printed.
  refresh_date();
  refresh_time();
  screen_.printf(1, screen::window::kActivity, "\r\r  Transfer Statistics From %s at %s to %s at %s\r  \r",
                 field_text(stats_.from_date).c_str(), field_text(stats_.from_time).c_str(), date_text_.c_str(),
                 time_text_.c_str());
  screen_.printf(1, screen::window::kActivity, "  drive       files         bytes       seconds     bytes/sec\r  \r");
  // Slots below OTHER_SLOT are drive letters: slot 2 prints as 'A' + 2, which is C. Copies without
  // a drive letter follow in the "?" row.
  for (int slot = 0; slot < OTHER_SLOT; ++slot) {
    if (!has_files(stats_, slot)) continue;
    Row r = row_of(stats_, slot);
    screen_.printf(1, screen::window::kActivity, "    %c  %12.0f  %12.0f  %12.0f  %12lu\r", 'A' + slot, r.files, r.bytes,
                   r.seconds, r.rate);
  }
  if (has_files(stats_, OTHER_SLOT)) {
    Row r = row_of(stats_, OTHER_SLOT);
    screen_.printf(1, screen::window::kActivity, "    ?  %12.0f  %12.0f  %12.0f  %12lu\r", r.files, r.bytes, r.seconds,
                   r.rate);
  }
  // The total is shown even when it is zero, so a table just after a reset still has a row.
  Row t = row_of(stats_, TOTAL_SLOT);
  screen_.printf(1, screen::window::kActivity, "  \r  ***  %12.0f  %12.0f  %12.0f  %12lu\r", t.files, t.bytes, t.seconds,
                 t.rate);
  refresh_time();
  show_status_line();
}

// Builds the table of show_stats_table() as one string, with '\n' for '\r' and other indents. It
// uses no Service state, so it also serves a record read from another directory; the caller
// supplies the end of the period. A slot 2 with 3 files, 3000 bytes and 10 seconds gives a C row
// ending in the rate 300.
std::string stats_report_text(const TransferStats& stats, const std::string& date_text, const std::string& time_text) {
  std::string report = dos::format(" Transfer Statistics From %s at %s to %s at %s\n\n",
                                   field_text(stats.from_date).c_str(), field_text(stats.from_time).c_str(),
                                   date_text.c_str(), time_text.c_str());
  report += " drive       files         bytes       seconds     bytes/sec\n\n";
  for (int slot = 0; slot < OTHER_SLOT; ++slot) {
    if (!has_files(stats, slot)) continue;
    Row r = row_of(stats, slot);
    report += dos::format("   %c  %12.0f  %12.0f  %12.0f  %12lu\n", 'A' + slot, r.files, r.bytes, r.seconds, r.rate);
  }
  if (has_files(stats, OTHER_SLOT)) {
    Row r = row_of(stats, OTHER_SLOT);
    report += dos::format("   ?  %12.0f  %12.0f  %12.0f  %12lu\n", r.files, r.bytes, r.seconds, r.rate);
  }
  Row t = row_of(stats, TOTAL_SLOT);
  report += dos::format("\n****  %12.0f  %12.0f  %12.0f  %12lu\n \n", t.files, t.bytes, t.seconds, t.rate);
  return report;
}

HandlerResult Service::handle_stats() {
  show_history_line("");
  std::optional<dos::TextWriter> writer = open_response();
  if (!writer) return HandlerResult::abandoned;
  // Refreshed after the history line, so the report's end time can be later than the time in that
  // line.
  refresh_date();
  refresh_time();
  const std::string report = stats_report_text(stats_, date_text_, time_text_);
  writer->write(report);
  // STATS is logged and the table drawn only after the answer is finished, so an abandoned request
  // leaves just its history line here.
  if (!finish_response(*writer)) return HandlerResult::abandoned;
  write_log_line("STATS");
  show_stats_table();
  return HandlerResult::completed;
}

HandlerResult Service::handle_reset() {
  show_history_line("");
  // The counts in memory are cleared before the save and stay cleared if it fails; only the file
  // then keeps the old ones, which the second answer reports.
  stamp_reset();
  // The board must learn that the old counts come back after a restart.
  const dos::Error saved = save_stats();
  const std::string answer = saved == dos::Error::none
                                 ? std::string("ZYMLAN statistics: reset complete.")
                                 : dos::format("ZYMLAN statistics: reset, but not saved: %s", dos::error_text(saved));
  // Without an answer the request counts as abandoned and is not logged, but the reset is not
  // undone.
  if (!write_response(answer)) return HandlerResult::abandoned;
  write_log_line("RESET");
  refresh_time();
  show_status_line();
  return HandlerResult::completed;
}

}  // namespace zymlan
