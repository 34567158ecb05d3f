// The request protocol: busy marker, reading, acknowledgement, dispatch and
// the response procedure every handler uses.
#include <algorithm>
#include <array>
#include <chrono>

#include "dos/format.h"
#include "dos/host/service_manager.h"
#include "service/service.h"

namespace zymlan {
namespace {

// Trailing line feeds, carriage returns and blanks, repeatedly.
void trim_line(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
}

// A line ends at a NUL as the run-time's string functions see it.
void cut_at_nul(std::string& line) {
  size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
}

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

const std::array<Service::Command, 6> Service::kCommands = {{
    {"COPY", &Service::handle_copy},
    {"STATS", &Service::handle_stats},
    {"EXIT", &Service::handle_exit},
    {"RESET", &Service::handle_reset},
    {"EXAM", &Service::handle_exam},
    {"DOS", &Service::handle_dos},
}};

namespace {

constexpr uint8_t kCtrlZ = 0x1A;

using Snapshot = Service::RequestSnapshot;

std::optional<Snapshot> snapshot_of(const dos::File& file) {
  dos::Result<int64_t> length = file.length();
  dos::Result<dos::HostStamp> stamp = file.host_stamp();
  if (!length.ok() || !stamp.ok()) return std::nullopt;
  return Snapshot{*length, stamp->seconds, stamp->nanoseconds};
}

// A request as the poll found it: how it looked, and whether it looks
// finished (not empty, its last line ended by a line break or the text by
// a Ctrl-Z). Nothing when it cannot be opened.
struct FirstLook {
  Snapshot snapshot;
  bool finished = false;
};

std::optional<FirstLook> first_look(dos::FileSystem& files, const std::string& path) {
  dos::Result<dos::File> file = files.open(path, {.access = dos::Access::read, .regular_only = true});
  if (!file.ok()) return std::nullopt;
  std::optional<Snapshot> snapshot = snapshot_of(*file);
  if (!snapshot) return std::nullopt;
  FirstLook look{*snapshot, false};
  if (snapshot->length > 0 && file->seek(-1, dos::Seek::end).ok()) {
    std::array<uint8_t, 1> last{};
    dos::Result<size_t> got = file->read(last);
    look.finished = got.ok() && *got == 1 && (last[0] == '\n' || last[0] == kCtrlZ);
  }
  return look;
}

}  // namespace

std::optional<int> Service::process_request(const dos::FindRecord& record) {
  dos::FileSystem& files = machine_.files();
  const std::string dir = request_directory_part();
  const std::string& name = record.name;
  // A request that could not be taken earlier is left alone while it and
  // its directory stay as they were: running it again at every poll would
  // repeat its work. A directory made writable again takes it at once.
  const StuckRequest seen{record.size, record.date, record.time, directory_state(dir)};
  if (auto stuck = stuck_requests_.find(name); stuck != stuck_requests_.end()) {
    if (stuck->second == seen) return std::nullopt;
    stuck_requests_.erase(stuck);
  }
  line_id_ = {name.size() > 3 ? name[3] : ' ', name.size() > 4 ? name[4] : ' '};
  const std::string base = name.substr(0, std::min(name.find('.'), size_t{8}));

  request_ = CurrentRequest{};
  request_.request_file = dir + name;
  request_.ack_file = dir + base + ".ACK";
  request_.response_temp = dir + base + ".$$3";
  request_.response_file = dir + base + ".RSP";
  request_.busy_marker = dos::format("%s%s%c%c%s", dir.c_str(), "ZYMLAN", line_id_[0], line_id_[1], ".BSY");

  // A board that writes its request in pieces (created, then written; a
  // slow share) must have finished: one that looks unfinished, that grew
  // since the last look and has not stayed as it is for a second, or that
  // changes while the line is marked busy, waits for a later poll, for at
  // most kUnfinishedRequestSeconds; then it is taken as it is. One that
  // was empty and now looks finished (created, then written whole) is
  // taken at once.
  const std::optional<FirstLook> look = first_look(files, request_.request_file);
  const int64_t now_ms = machine_.clock().milliseconds();
  const auto pending = pending_requests_.find(name);
  const bool waited_enough =
      pending != pending_requests_.end() && now_ms - pending->second.first_ms >= kUnfinishedRequestSeconds * 1000;
  if (look && !waited_enough) {
    bool ready = look->finished;
    if (ready && pending != pending_requests_.end()) {
      const PendingRequest& before = pending->second;
      const bool steady = before.snapshot == look->snapshot && now_ms - before.seen_ms >= kSteadyRequestMs;
      ready = before.snapshot.length == 0 || steady;
    }
    if (!ready) {
      leave_for_later(name, look->snapshot, now_ms);
      return std::nullopt;
    }
  }

  // Mark the line busy: an empty temporary renamed into place. A marker
  // already there (an abandoned request of the line) stays, and the
  // temporary goes.
  dos::Result<dos::File> marker = new_response_temp();
  dos::Error marked = marker.ok() ? marker->close() : marker.error();
  if (marked != dos::Error::none) {
    if (marker.ok()) files.remove(request_.response_temp);
    screen_.printf(1, screen::window::kActivity, "Cannot process %s. Share errors are possible.\r",
                   request_.busy_marker.c_str());
  } else if (files.rename(request_.response_temp, request_.busy_marker) != dos::Error::none) {
    files.remove(request_.response_temp);
  }

  machine_.delay(busy_wait);
  if (while_busy) while_busy();

  dos::Result<dos::File> file =
      files.open(request_.request_file, {.access = dos::Access::read, .regular_only = true});
  if (!file.ok()) {
    screen_.printf(1, screen::window::kActivity, "Cannot process %s\r", request_.request_file.c_str());
    return std::nullopt;
  }
  const std::optional<Snapshot> opened = snapshot_of(*file);
  const bool unchanged = look && opened && look->snapshot == *opened;
  if (!unchanged && !waited_enough) {
    if (opened) leave_for_later(name, *opened, machine_.clock().milliseconds());
    return std::nullopt;
  }
  // An empty one says so below, at every poll.
  if (waited_enough && !(unchanged && look->finished) && opened && opened->length > 0) {
    screen_.printf(1, screen::window::kActivity, "  %s still looked unfinished after %d seconds; taken as it is.\r",
                   request_.request_file.c_str(), static_cast<int>(kUnfinishedRequestSeconds));
  }
  screen_.printf(1, screen::window::kActivity, "\r\r%s Processing %s -- line %c%c", time_text_.c_str(),
                 request_.request_file.c_str(), line_id_[0], line_id_[1]);
  dos::TextReader reader(std::move(*file));
  if (!read_request(reader)) {
    screen_.printf(1, screen::window::kActivity, "  funtion string not found.\r");
    return std::nullopt;
  }
  if (const std::optional<Snapshot> read = snapshot_of(reader.file()); !waited_enough && read != opened) {
    if (read) leave_for_later(name, *read, machine_.clock().milliseconds());  // changed while it was read
    return std::nullopt;
  }
  pending_requests_.erase(name);
  screen_.printf(1, screen::window::kActivity, " -- %s\r", request_.request_note.c_str());
  if (!acknowledge(reader.file(), name, seen)) return std::nullopt;
  reader.file().close();

  parse_function_string();

  HandlerResult result = HandlerResult::completed;
  for (const Command& command : kCommands) {
    if (!dos::dos_iequal(request_.function_word, command.keyword)) continue;
    result = (this->*command.handler)();
    break;
  }
  last_request_ = dos::format("Last request %.8s at %s, line %c%c", dos::dos_upper(request_.function_word).c_str(),
                              time_text_.c_str(), line_id_[0], line_id_[1]);
  if (result == HandlerResult::exit) {
    dos::host::notify_status(dos::format("Exit with errorlevel %d at %s", *exit_code_, time_text_.c_str()));
    dos::host::notify_stopping();
    return exit_code_;
  }
  tell_status();
  if (result == HandlerResult::completed) files.remove(request_.busy_marker);
  return std::nullopt;
}

bool Service::acknowledge(const dos::File& read, const std::string& name, const StuckRequest& seen) {
  dos::FileSystem& files = machine_.files();
  const dos::Error renamed = files.rename(request_.request_file, request_.ack_file);
  if (renamed == dos::Error::none) {
    if (files.names_file(request_.ack_file, read)) return true;
    // Another request was put in place of the one read before the rename
    // took it: it goes back, to be taken at the next poll; the one read
    // was withdrawn by the board.
    files.rename(request_.ack_file, request_.request_file);
    screen_.printf(1, screen::window::kActivity, "  %s was replaced while it was read; the new one is taken next.\r",
                   request_.request_file.c_str());
    return false;
  }
  // Not renamed (an old acknowledgement of the line is still there): the
  // request file goes, but only the one that was read.
  const dos::Error removed =
      files.names_file(request_.request_file, read) ? files.remove(request_.request_file) : dos::Error::file_not_found;
  if (removed == dos::Error::none) return true;
  if (removed == dos::Error::file_not_found) {
    screen_.printf(1, screen::window::kActivity, "  %s was replaced while it was read; the new one is taken next.\r",
                   request_.request_file.c_str());
    return false;
  }
  // Neither renamed nor deleted (a read-only directory, or a read-only
  // request beside an old acknowledgement): carrying it out would do it
  // again at every poll.
  screen_.printf(1, screen::window::kActivity, "  %s cannot be acknowledged (%s); left as it is, not carried out.\r",
                 request_.request_file.c_str(), dos::error_text(removed));
  stuck_requests_[name] = seen;
  return false;
}

void Service::leave_for_later(const std::string& name, const RequestSnapshot& seen, int64_t now_ms) {
  auto [entry, made] = pending_requests_.try_emplace(name, PendingRequest{now_ms, now_ms, seen});
  if (made || entry->second.snapshot == seen) return;
  entry->second.snapshot = seen;
  entry->second.seen_ms = now_ms;
}

uint32_t Service::directory_state(const std::string& dir) {
  dos::Result<dos::host::FileInfo> info = machine_.files().status(dir.empty() ? std::string(".\\") : dir);
  return info.ok() ? info->mode : 0;
}

bool Service::read_request(dos::TextReader& reader) {
  std::optional<std::string> first = reader.read_line(kLineLength);
  if (!first) return false;
  std::string* lines[] = {&request_.function_string, &request_.shell_command, &request_.request_note};
  *lines[0] = std::move(*first);
  for (size_t i = 1; i < 3; ++i) {
    if (std::optional<std::string> line = reader.read_line(kLineLength)) *lines[i] = std::move(*line);
  }
  for (std::string* line : lines) {
    cut_at_nul(*line);
    trim_line(*line);
  }
  return true;
}

void Service::parse_function_string() {
  std::string* words[] = {&request_.function_word, &request_.origin_name, &request_.destination_name};
  const std::string& text = request_.function_string;
  size_t at = 0;
  int count = 0;
  while (count < 3) {
    while (at < text.size() && is_white(text[at])) ++at;
    if (at == text.size()) break;
    size_t start = at;
    while (at < text.size() && !is_white(text[at])) ++at;
    *words[count] = text.substr(start, at - start);
    if (count == 0) request_.function_word_end = at;
    ++count;
  }
  request_.word_count = count;
}

bool Service::word_too_long(int number, const std::string& word) {
  if (word.size() <= kWordLength) return false;
  // Never cut a name: a cut name would be another file.
  screen_.printf(1, screen::window::kActivity, "  word %d is longer than %zu characters; request refused.\r", number,
                 kWordLength);
  return true;
}

bool Service::clear_response_temp() {
  dos::FileSystem& files = machine_.files();
  const std::string& temp = request_.response_temp;
  if (files.is_link(temp)) {
    screen_.report(screen::Priority::warning, "  %s is a symbolic link: removed, never written through.\r",
                   temp.c_str());
  }
  const dos::Error removed = files.remove(temp);
  return removed == dos::Error::none || removed == dos::Error::file_not_found;
}

dos::Result<dos::File> Service::new_response_temp() {
  if (!clear_response_temp()) return dos::Result<dos::File>::failure(dos::Error::access_denied);
  return machine_.files().open(request_.response_temp, {.access = dos::Access::write,
                                                        .share = dos::Share::deny_none,
                                                        .create = true,
                                                        .exclusive = true});
}

std::optional<dos::TextWriter> Service::open_response() {
  dos::Result<dos::File> file = new_response_temp();
  if (!file.ok()) {
    screen_.printf(1, screen::window::kActivity, "  cannot open %s for output.\r", request_.response_temp.c_str());
    return std::nullopt;
  }
  return dos::TextWriter(std::move(*file));
}

bool Service::finish_response(dos::TextWriter& writer) {
  dos::FileSystem& files = machine_.files();
  // Only a whole answer is put in place: the board cannot tell an empty or
  // cut one from a real one.
  dos::Error written = writer.flush();
  if (written == dos::Error::none) written = writer.file().sync();
  const dos::Error closed = writer.close();
  if (written == dos::Error::none) written = closed;
  if (written != dos::Error::none) {
    files.remove(request_.response_temp);
    screen_.printf(1, screen::window::kActivity, "  cannot write %s: %s\r", request_.response_temp.c_str(),
                   dos::error_text(written));
    return false;
  }
  files.rename(request_.response_temp, request_.response_file);
  files.remove(request_.response_temp);
  return true;
}

HandlerResult Service::stopped() {
  machine_.files().remove(request_.response_temp);
  screen_.printf(1, screen::window::kActivity, "  stopped: the command was ended before its end; no answer.\r");
  return HandlerResult::abandoned;
}

bool Service::write_response(std::string_view answer) {
  std::optional<dos::TextWriter> writer = open_response();
  if (!writer) return false;
  writer->write(answer);
  return finish_response(*writer);
}

HandlerResult Service::handle_exit() {
  if (word_too_long(2, request_.origin_name)) return HandlerResult::abandoned;
  const int16_t level = read_int16(request_.origin_name);
  if (request_.word_count < 2 || level < 1 || level > 255) {
    screen_.printf(1, screen::window::kActivity, "  function string incomplete\r");
    return HandlerResult::abandoned;
  }
  save_stats();
  std::optional<dos::TextWriter> writer = open_response();
  if (!writer) return HandlerResult::abandoned;
  const unsigned value = static_cast<unsigned>(level);
  screen_.printf(1, screen::window::kActivity, "  exit: errorlevel %u\r", value);
  writer->write(dos::format("ZYMLAN exit: errorlevel %u", value));
  if (!finish_response(*writer)) return HandlerResult::abandoned;
  write_log_line(dos::format("Exit with errorlevel %d", level));
  machine_.files().remove(request_.busy_marker);
  exit_code_ = level;
  return HandlerResult::exit;
}

}  // namespace zymlan
