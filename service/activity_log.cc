// The activity log: one open, write and close for every line.
#include "dos/format.h"
#include "service/service.h"

namespace zymlan {

void Service::write_log_line(const std::string& text) {
  if (options_.log_path.empty()) return;
  // Deny-write for the moment of writing: lines of two writers never mix,
  // and each line is one write at the end of the file. In a directory
  // others can write, a link of the log's name is someone else's: never
  // followed.
  dos::FileSystem& files = machine_.files();
  const bool shared = files.directory_shared(options_.log_path);
  dos::Result<dos::File> file = files.open(options_.log_path, {.access = dos::Access::write,
                                                               .share = dos::Share::deny_write,
                                                               .create = true,
                                                               .append = true,
                                                               .no_follow = shared});
  if (!file.ok()) {
    const bool link = shared && files.is_link(options_.log_path);
    screen_.printf(1, screen::window::kActivity, "Error opening log file '%s' - %s\r", options_.log_path.c_str(),
                   link ? "a symbolic link in a directory others can write" : dos::error_text(file.error()));
    return;
  }
  auto digit = [](char c) { return (c >= '0' && c <= '9') ? c : '0'; };
  const dos::Result<int64_t> before = file->length();
  dos::TextWriter writer(std::move(*file));
  writer.write(dos::format("%c%c %8s %8s %s\n", digit(line_id_[0]), digit(line_id_[1]), date_text_.c_str(),
                      time_text_.c_str(), text.c_str()));
  dos::Error written = writer.flush();
  if (written != dos::Error::none && before.ok()) writer.file().truncate(*before);  // no cut line stays
  const dos::Error closed = writer.close();
  if (written == dos::Error::none) written = closed;
  if (written != dos::Error::none) {
    screen_.printf(1, screen::window::kActivity, "Error writing log file '%s' - %s\r", options_.log_path.c_str(),
                   dos::error_text(written));
  }
}

}  // namespace zymlan
