#include "dos/shell/output.h"

#include <cstdarg>
#include <cstdio>
#include <span>
#include <string>

#include "dos/cp437.h"
#include "dos/devices.h"
#include "dos/drives.h"
#include "dos/format.h"

namespace dos::shell {

namespace {

OutputReader output_reader(host::Host& host, int fd) {
  if (host.is_terminal(fd)) return OutputReader::terminal;
  host::Outcome<host::FileInfo> info = host.info(fd);
  if (info.ok() && (info->type == host::FileType::fifo || info->type == host::FileType::socket))
    return OutputReader::host_program;
  return OutputReader::dos_program;
}

std::string host_text(std::string_view bytes, bool keep_carriage_returns) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte >= 0x80) {
      // Bytes from 0x80 up become their code page 437 glyph in UTF-8, so the result can be longer
      // than the input.
      append_utf8(cp437_glyph(byte), out);
    } else if (keep_carriage_returns || byte != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
      out += bytes[i];
    }
  }
  return out;
}

// A full disk or a closed reader loses the rest of the output, as in DOS;
// the failure is noted for the command that wrote it.
void write_all(const Output& out, int fd, std::string_view bytes) {
  if (host::Status s = host::write_all(out.host(), fd, bytes); !s.ok()) out.note_failure(fd, error_from_errno(s.error()));
}

void write_for(const Output& out, int fd, OutputReader reader, std::string_view bytes) {
  if (reader == OutputReader::dos_program) {
    write_all(out, fd, bytes);
  } else {
    write_all(out, fd, host_text(bytes, reader == OutputReader::terminal));
  }
}

void append_dos_lines(std::string_view text, std::string& out) {
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

}  // namespace

void Output::note_failure(int fd, Error error) const {
  for (const auto& [noted_fd, noted] : failures_)
    if (noted_fd == fd) return;
  failures_.emplace_back(fd, error);
}

Error Output::take_failure(int fd) const {
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->first != fd) continue;
    const Error error = it->second;
    // Removing the note lets the next failure on this descriptor number be recorded again.
    failures_.erase(it);
    return error;
  }
  return Error::none;
}

bool carries_host_text(host::Host& host, int fd) { return output_reader(host, fd) != OutputReader::dos_program; }

void write_bytes(const Output& out, int fd, std::string_view bytes) {
  write_for(out, fd, output_reader(out.host(), fd), bytes);
}

void write_text(const Output& output, int fd, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  append_dos_lines(text, out);
  write_bytes(output, fd, out);
}

CommandOutput::CommandOutput(const Output& out, int fd) : out_(out), fd_(fd), reader_(output_reader(out.host(), fd)) {
  held_.reserve(kPieceBytes + 1024);
}

void CommandOutput::write_text(std::string_view text) {
  // Whole texts only, so that a CR LF pair never falls apart between two
  // pieces.
  append_dos_lines(text, held_);
  if (held_.size() >= kPieceBytes) flush();
}

void CommandOutput::flush() {
  if (held_.empty()) return;
  write_for(out_, fd_, reader_, held_);
  held_.clear();
}

std::optional<char> read_one_byte(const Output& in, int fd) {
  uint8_t byte = 0;
  host::Outcome<size_t> got = in.host().read(fd, std::span(&byte, 1));
  // A failed read looks the same to the caller as the end of the input.
  if (!got.ok() || *got == 0) return std::nullopt;
  return static_cast<char>(byte);
}

void print(const Output& out, int fd, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = dos::vformat(format, args);
  va_end(args);
  write_text(out, fd, text);
}

void print_error(const Output& out, int fd, Error error, std::string_view path, char current_drive) {
  switch (error) {
    case Error::invalid_drive: print(out, fd, "%s\n", message::invalid_drive); return;
    case Error::path_not_found: print(out, fd, "%s\n", message::path_not_found); return;
    case Error::file_not_found: print(out, fd, "%s\n", message::file_not_found); return;
    case Error::not_ready: {
      // The drive comes from the path when it names one, so a:\X reports drive A; otherwise it is
      // the current drive.
      char drive = path.size() >= 2 && path[1] == ':' ? dos_upper(path[0]) : current_drive;
      print(out, fd, "Not ready reading drive %c\n", drive);
      return;
    }
    case Error::no_space: print(out, fd, "%s\n", message::disk_full); return;
    case Error::write_fault: {
      const std::string name(device_display_name(path));
      print(out, fd, "Write fault error writing device %s\n", name.c_str());
      return;
    }
    default: print(out, fd, "%s\n", message::access_denied); return;
  }
}

}  // namespace dos::shell
