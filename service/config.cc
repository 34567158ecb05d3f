// The configuration file and the listing of the exam table.
#include "dos/text_file.h"
#include "dos/format.h"
#include "service/service.h"
#include "service/texts.h"
#include "service/swap_setting.h"

namespace zymlan {

dos::Result<dos::File> Service::open_config() {
  dos::FileSystem& files = machine_.files();
  dos::Result<dos::File> file = files.open("Zymlan.Cfg", {dos::Access::read, dos::Share::deny_none});
  if (!file.ok()) file = files.open("Zymnfs.Cfg", {dos::Access::read, dos::Share::deny_none});
  return file;
}

// Before the display mode is chosen: a swapped child must never meet the
// full screen's confinement handler, which lives in the memory it is given.
void Service::read_swap_setting() {
  dos::Result<dos::File> file = open_config();
  if (!file.ok()) return;
  dos::TextReader reader(std::move(*file));
  while (std::optional<std::string> line = reader.read_line(kLineLength)) {
    const ConfigLine parsed = parse_config_line(*line);
    if (parsed.kind != ConfigLine::Kind::swap) continue;
    if (const std::optional<uint16_t> value = parse_swap_setting(parsed.rest)) launcher_.state().swap_setting = *value;
  }
}

void Service::read_config() {
  dos::Result<dos::File> file = open_config();
  if (file.ok()) {
    exam_table_.clear();
    dos::TextReader reader(std::move(*file));
    while (std::optional<std::string> line = reader.read_line(kLineLength)) {
      ConfigLine parsed = parse_config_line(*line);
      if (parsed.kind == ConfigLine::Kind::swap) {
        // Its value was taken before the screen started; only a refusal is told.
        if (!parse_swap_setting(parsed.rest)) {
          ++config_problems_;
          screen_.report(screen::Priority::warning,
                         "Swap setting is not a number from 0 to 65535 (or 0x0000 to 0xFFFF). Ignoring:\r %.200s\r",
                         parsed.keyword_on.c_str());
        }
        continue;
      }
      if (parsed.kind != ConfigLine::Kind::exam) continue;
      if (exam_table_.size() >= kConfigExamRows) {
        ++config_problems_;
        screen_.report(screen::Priority::warning, "Too many Exam definitions. Discarding:\r %s",
                       parsed.keyword_on.c_str());
        continue;
      }
      if (parsed.entry.command.size() > kExamCommandLength) {
        // A cut command would run something else than what was written.
        ++config_problems_;
        screen_.report(screen::Priority::warning, "Exam command longer than %zu characters. Discarding:\r %.200s\r",
                       kExamCommandLength, parsed.keyword_on.c_str());
        continue;
      }
      exam_table_.push_back(std::move(parsed.entry));
    }
  }
  screen_.printf(1, screen::window::kActivity, "Exam file extension translations...");
  for (const ExamEntry& row : exam_table_)
    screen_.printf(1, screen::window::kActivity, "\r %3s %s", row.extension.c_str(), row.command.c_str());
}

void Service::reload_config() {
  // As at start: the file's rows, or the built-in ones when it is gone. The
  // swap setting chose the output mode at start and stays as it was.
  exam_table_ = builtin_exam_rows();
  screen_.printf(1, screen::window::kActivity, "\r\rHang-up: reading Zymlan.Cfg again.\r");
  read_config();
  write_log_line(dos::format("Reload %s %s", kProgramName, kVersion));
  screen_.printf(1, screen::window::kActivity, "\r");
}

}  // namespace zymlan
