// Writing the interpreter's own output: DOS text, CR LF at every line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/error.h"
#include "dos/host/host.h"

namespace dos::shell {

// Writes `text` to the descriptor with each LF written as CR LF.
void write_text(host::Host& host, int fd, std::string_view text);
// Writes DOS bytes: as they are into a file or device, which a DOS program
// reads; as the host's text to a terminal, pipe or socket (a console, a
// journal, the machine's child console), where code page 437 goes out as
// UTF-8 and, but on a terminal, CR LF as LF.
void write_bytes(host::Host& host, int fd, std::string_view bytes);
// Reads one byte (a key, for a pause), or nothing at the end of the input.
std::optional<char> read_one_byte(host::Host& host, int fd);
// True for a terminal, pipe or socket, which carry the host's text (UTF-8,
// LF); a file or device holds DOS bytes.
bool carries_host_text(host::Host& host, int fd);
// printf into write_text.
void print(host::Host& host, int fd, const char* format, ...) __attribute__((format(printf, 3, 4)));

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
void print_error(host::Host& host, int fd, Error error, std::string_view path, char current_drive);

}  // namespace dos::shell
