// Writing the interpreter's own output: DOS text, CR LF at every line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/error.h"
#include "dos/host/host.h"

namespace dos::shell {

// The host the interpreter writes through, with the first write that
// failed on each descriptor (a full disk, a share gone), so that a file
// whose output was cut is never taken for a whole one. One made from a
// host alone, as a helper's argument, keeps its notes for no one.
class Output {
 public:
  Output(host::Host& host) : host_(host) {}  // NOLINT: implicit on purpose
  host::Host& host() const { return host_; }
  // Notes a failed write; only the first of each descriptor counts.
  void note_failure(int fd, Error error) const;
  // The first failed write on `fd` since the last look (none: Error::none),
  // forgotten from now on.
  Error take_failure(int fd) const;

 private:
  host::Host& host_;
  mutable std::vector<std::pair<int, Error>> failures_;
};

// Writes `text` to the descriptor with each LF written as CR LF.
void write_text(const Output& out, int fd, std::string_view text);
// Writes DOS bytes: as they are into a file or device, which a DOS program
// reads; as the host's text to a terminal, pipe or socket (a console, a
// journal, the machine's child console), where code page 437 goes out as
// UTF-8 and, but on a terminal, CR LF as LF.
void write_bytes(const Output& out, int fd, std::string_view bytes);
// Reads one byte (a key, for a pause), or nothing at the end of the input.
std::optional<char> read_one_byte(const Output& in, int fd);
// True for a terminal, pipe or socket, which carry the host's text (UTF-8,
// LF); a file or device holds DOS bytes.
bool carries_host_text(host::Host& host, int fd);
// printf into write_text.
void print(const Output& out, int fd, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Messages as DOS users know them.
namespace message {
constexpr const char* version = "DOS Version 5.00";
constexpr const char* bad_command = "Bad command or file name";
constexpr const char* file_not_found = "File not found";
constexpr const char* path_not_found = "Path not found";
constexpr const char* invalid_drive = "Invalid drive specification";
constexpr const char* access_denied = "Access denied";
constexpr const char* duplicate_or_missing = "Duplicate file name or file not found";
constexpr const char* parameter_missing = "Required parameter missing";
constexpr const char* invalid_directory = "Invalid directory";
constexpr const char* file_creation_error = "File creation error";
constexpr const char* cannot_make_directory = "Unable to create directory";
constexpr const char* cannot_remove_directory = "Invalid path, not directory,\nor directory not empty";
constexpr const char* syntax_error = "Syntax error";
constexpr const char* label_not_found = "Label not found";
constexpr const char* batch_too_deep = "Batch file nesting too deep";
constexpr const char* disk_full = "Insufficient disk space";
constexpr const char* copied_onto_itself = "File cannot be copied onto itself";
constexpr const char* destination_lost = "Content of destination lost before copy";
constexpr const char* invalid_parameter = "Invalid parameter";
constexpr const char* too_many_parameters = "Too many parameters";
}  // namespace message

// The message for a failed file service on `path` (its drive names a drive
// that is not ready).
void print_error(const Output& out, int fd, Error error, std::string_view path, char current_drive);

}  // namespace dos::shell
