// The COPY request: names shown, the copy made into a temporary beside the
// destination, the temporary put in place of the destination, the answer.
#include "dos/error.h"
#include "dos/format.h"
#include "service/display_case.h"
#include "service/service.h"

namespace zymlan {
namespace {

// The destination's drive, directory and base name with the extension
// ".$$2". The base name is kept whole, as the request gives it: the file
// services cut it to 8.3 as they cut the destination (LONGFILENAME.ZIP is
// made as LONGFILE.ZIP, its temporary as LONGFILE.$$2), and a host name
// given whole reaches that file while its temporary is cut.
std::string copy_temporary_name(const std::string& destination) {
  const size_t name_start = destination.find_last_of("\\/:") + 1;  // npos + 1 is 0
  const size_t dot = destination.rfind('.');
  const size_t base_end = (dot != std::string::npos && dot >= name_start) ? dot : destination.size();
  return destination.substr(0, base_end) + ".$$2";
}

}  // namespace

HandlerResult Service::handle_copy() {
  if (request_.word_count < 3) {
    screen_.printf(1, screen::window::kActivity, "  function string incomplete\r");
    return HandlerResult::abandoned;
  }
  const std::pair<const char*, const std::string*> names[] = {{"Origin", &request_.origin_name},
                                                              {"Destination", &request_.destination_name}};
  for (int i = 0; i < 2; ++i) {
    if (!word_too_long(i + 2, *names[i].second)) continue;
    const bool answered = write_response(
        dos::format("%s: %s name is longer than %zu characters\n", "ZYMLAN", names[i].first, kWordLength));
    return answered ? HandlerResult::completed : HandlerResult::abandoned;
  }
  screen_.printf(1, screen::window::kActivity, "  function ............... %s\r", request_.function_word.c_str());
  // Re-cased for display only: the host keeps new names as they are given,
  // so the copy and its temporary get the names of the request.
  std::string shown_origin = request_.origin_name;
  std::string shown_destination = request_.destination_name;
  screen_.printf(1, screen::window::kActivity, "  origin filename ........ %s\r", display_case(shown_origin).c_str());
  screen_.printf(1, screen::window::kActivity, "  destination filename ... %s\r", display_case(shown_destination).c_str());
  copy_slot_ = stats_slot_for(request_.origin_name);

  const std::string temporary = copy_temporary_name(request_.destination_name);
  CopyResult result = copy_file(request_.origin_name, temporary, request_.destination_name);
  if (result.stopped) return stopped();
  if (result.ok()) {
    // One rename over the old destination: there is never a moment without
    // one; the machine flushes the copy to disk first. A failure (the
    // destination made read-only meanwhile, the temporary gone) is
    // answered as such and the old destination stays as it was.
    dos::TempFile copy = std::move(*copy_temp_);
    copy_temp_.reset();
    const dos::Error placed = machine_.files().put_temporary(copy, request_.destination_name);
    if (placed != dos::Error::none) {
      copy.file.close();
      if (copy.named) machine_.files().remove(temporary);
      result = CopyResult::of(placed);
    } else {
      // Counted and logged only now that the board can have it.
      add_transfer(stats_, copy_slot_, result.length, result.seconds);
      write_log_line(dos::format("%s %7lu %3lu %6lu %s", request_.function_string.c_str(),
                                 static_cast<unsigned long>(result.length), static_cast<unsigned long>(result.seconds),
                                 static_cast<unsigned long>(result.length / result.seconds),
                                 request_.request_note.c_str()));
      refresh_time();
      show_status_line();
    }
  }
  if (!result.ok()) {
    screen_.printf(1, screen::window::kActivity, "\r  %s FAIL %d\r%s\r", request_.function_word.c_str(), result.number,
                   dos::format("%s: %s\n", "  ", result.text.c_str()).c_str());
  }
  const std::string answer =
      result.ok() ? std::string("ZYMLAN: Copy successful.") : dos::format("%s: %s\n", "ZYMLAN", result.text.c_str());
  return write_response(answer) ? HandlerResult::completed : HandlerResult::abandoned;
}

}  // namespace zymlan
