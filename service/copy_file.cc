// The file copier behind COPY: the data moved by the machine's file copier
// (inside the host where it can), progress shown after every block of the
// copy buffer's size; then the statistics, the log line, the origin's stamp
// on the copy and the request's shell command.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/file_copier.h"
#include "dos/format.h"
#include "service/display_case.h"
#include "service/service.h"

namespace zymlan {

CopyResult Service::copy_file(const std::string& origin, const std::string& temporary,
                              const std::string& destination) {
  dos::FileSystem& files = machine_.files();
  dos::Clock& clock = machine_.clock();

  // Only a regular file: a FIFO or a device would hold the copy for ever.
  dos::Result<dos::File> source =
      files.open(origin, {.access = dos::Access::read, .regular_only = true});
  if (!source.ok()) return origin_refused(origin, source.error());
  // Without the origin's stamp the copy keeps the time it was made.
  std::optional<dos::HostStamp> stamp;
  if (dos::Result<dos::HostStamp> s = source->host_stamp(); s.ok()) stamp = *s;
  dos::Result<int64_t> source_length = source->length();
  if (!source_length.ok()) return CopyResult::of(source_length.error());
  const int64_t length = *source_length;

  if (CopyResult refused = check_destination(origin, temporary, destination); !refused.ok()) return refused;
  // Without a name until it is complete, so that a crash leaves no partial
  // temporary behind.
  dos::Result<dos::TempFile> temp = files.create_temporary(temporary);
  if (!temp.ok()) return CopyResult::of(temp.error());
  dos::File* target = &temp->file;
  // From here on a failure takes the temporary away again.
  auto abandon = [&](dos::Error error) {
    target->close();
    if (temp->named) files.remove(temporary);
    return CopyResult::of(error);
  };

  const size_t block_size = static_cast<size_t>(std::min<int64_t>(copy_buffer_size_, length));
  screen_.printf(1, screen::window::kActivity, "  file length ............ %ld\r", static_cast<long>(length));
  screen_.printf(1, screen::window::kActivity, "  copy buffer size ....... %u\r", static_cast<unsigned>(block_size));
  std::string shown_origin = origin;
  screen_.history_line("%c%c %8s %8s %-5s %7lu %-24s %s", history_id(), line_id_[1], date_text_.c_str(),
                       time_text_.c_str(), dos::dos_upper(request_.function_word).c_str(),
                       static_cast<unsigned long>(length), display_case(shown_origin).c_str(),
                       request_.request_note.c_str());

  const int64_t start = clock.seconds();
  auto seconds_since_start = [&] {
    const int64_t now = clock.seconds();
    return now > start ? now - start : int64_t{1};  // at least 1: rates never divide by zero
  };
  // The blocks are the unit of progress, whatever pieces the data moves in:
  // a line for each block as soon as it is copied whole, and for the last
  // one at the end.
  int64_t copied = 0;
  int64_t shown = 0;
  auto show_blocks = [&](bool ended) {
    while (shown < copied && (ended || copied - shown >= static_cast<int64_t>(block_size))) {
      shown = std::min(shown + static_cast<int64_t>(block_size), copied);
      screen_.rewind_line();
      screen_.printf(1, screen::window::kActivity, "%lu bytes  %lu cps", static_cast<unsigned long>(shown),
                     static_cast<unsigned long>(shown / seconds_since_start()));
    }
  };
  dos::FileCopier copier(*source, *target);
  // Up to the length found at the start, so that an origin another program
  // keeps appending to cannot hold the service: it is copied as it was. One
  // that shrinks ends the copy at its new end.
  while (copied < length) {
    dos::Result<size_t> got = copier.copy(static_cast<size_t>(length - copied));
    // A full disk comes back as no_space: a partial copy is never a success.
    if (!got.ok()) return abandon(got.error());
    if (*got == 0) break;
    copied += static_cast<int64_t>(*got);
    show_blocks(copied == length);
  }
  show_blocks(true);
  const int64_t elapsed = seconds_since_start();
  if (stamp) target->set_host_stamp(*stamp);
  // On the disk itself before anything else happens to it; a network drive
  // may report a failed write only here.
  if (dos::Error synced = target->sync(); synced != dos::Error::none) return abandon(synced);
  source->close();

  const unsigned long rate = static_cast<unsigned long>(length / elapsed);
  screen_.rewind_line();
  screen_.printf(1, screen::window::kActivity, "  transfer seconds........ %lu\r", static_cast<unsigned long>(elapsed));
  screen_.printf(1, screen::window::kActivity, "  characters/second ...... %lu\r", rate);

  if (std::optional<std::string> command = shell_command_for(temporary)) {
    // The shell command sees the finished copy under its temporary name;
    // without one the copy has a name only when it is put in place.
    if (dos::Error linked = files.link_temporary(*temp); linked != dos::Error::none) return abandon(linked);
    if (!run_shell_command(*command)) {
      // A stop ended the shell command (or came before it): a copy it
      // has not finished with is not put in place.
      abandon(dos::Error::none);
      return {.number = 0, .text = {}, .stopped = true};
    }
  }
  copy_temp_ = std::move(*temp);
  return {.number = 0, .text = {}, .stopped = false, .length = length, .seconds = elapsed};
}

}  // namespace zymlan
