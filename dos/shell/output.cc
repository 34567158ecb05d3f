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

enum class Reader { dos_program, terminal, host_program };

Reader reader_of(host::Host& host, int fd) {
  if (host.is_terminal(fd)) return Reader::terminal;
  host::Outcome<host::FileInfo> info = host.info(fd);
  if (info.ok() && (info->type == host::FileType::fifo || info->type == host::FileType::socket))
    return Reader::host_program;
  return Reader::dos_program;
}

std::string host_text(std::string_view bytes, bool keep_carriage_returns) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte >= 0x80) {
      append_utf8(cp437_glyph(byte), out);
    } else if (keep_carriage_returns || byte != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
      out += bytes[i];
    }
  }
  return out;
}

void write_all(host::Host& host, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const host::Outcome<size_t> n =
        host.write(fd, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!n.ok() || *n == 0) return;  // a full disk or a closed reader: the output is lost, as in DOS
    bytes.remove_prefix(*n);
  }
}

}  // namespace

bool carries_host_text(host::Host& host, int fd) { return reader_of(host, fd) != Reader::dos_program; }

void write_bytes(host::Host& host, int fd, std::string_view bytes) {
  const Reader reader = reader_of(host, fd);
  if (reader == Reader::dos_program) {
    write_all(host, fd, bytes);
  } else {
    write_all(host, fd, host_text(bytes, reader == Reader::terminal));
  }
}

void write_text(host::Host& host, int fd, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  write_bytes(host, fd, out);
}

std::optional<char> read_one_byte(host::Host& host, int fd) {
  uint8_t byte = 0;
  host::Outcome<size_t> got = host.read(fd, std::span(&byte, 1));
  if (!got.ok() || *got == 0) return std::nullopt;
  return static_cast<char>(byte);
}

void print(host::Host& host, int fd, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = dos::vformat(format, args);
  va_end(args);
  write_text(host, fd, text);
}

void print_error(host::Host& host, int fd, Error error, std::string_view path, char current_drive) {
  switch (error) {
    case Error::invalid_drive: print(host, fd, "%s\n", message::invalid_drive); return;
    case Error::path_not_found: print(host, fd, "%s\n", message::path_not_found); return;
    case Error::file_not_found: print(host, fd, "%s\n", message::file_not_found); return;
    case Error::not_ready: {
      char drive = path.size() >= 2 && path[1] == ':' ? dos_upper(path[0]) : current_drive;
      print(host, fd, "Not ready reading drive %c\n", drive);
      return;
    }
    case Error::no_space: print(host, fd, "%s\n", message::disk_full); return;
    case Error::write_fault: {
      const std::string name(device_display_name(path));
      print(host, fd, "Write fault error writing device %s\n", name.c_str());
      return;
    }
    default: print(host, fd, "%s\n", message::access_denied); return;
  }
}

}  // namespace dos::shell
