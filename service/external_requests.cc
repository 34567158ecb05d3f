// EXAM and DOS: an external program's output becomes the answer.
#include "dos/drives.h"
#include "dos/format.h"
#include "service/service.h"

namespace zymlan {
namespace {

// The text after the function word: leading spaces, the word, the spaces
// after it are skipped (only spaces separate here).
std::string request_argument(const std::string& function_string) {
  size_t at = function_string.find_first_not_of(' ');
  if (at == std::string::npos) return {};
  at = function_string.find(' ', at);
  if (at == std::string::npos) return {};
  at = function_string.find_first_not_of(' ', at);
  if (at == std::string::npos) return {};
  std::string out = function_string.substr(at);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

bool Service::refuse_command_line(const std::string& line, const char* what) {
  if (line.size() <= kCommandLineLength) return false;
  // A cut line would run something else than was asked for.
  screen_.printf(1, screen::window::kActivity, "  %s: command line longer than %zu characters; not run.\r", what,
                 kCommandLineLength);
  write_response(dos::format("ZYMLAN %s: command line longer than %zu characters; not run.\n", what,
                        kCommandLineLength));
  return true;
}

HandlerResult Service::handle_exam() {
  request_.function_string = dos::dos_upper(request_.function_string);
  const std::string argument = request_argument(request_.function_string);
  show_history_line(argument);
  // From the character right after the function word: for a string that
  // begins with the word, everything after its first four characters, so
  // the blank in front of the archive name stays.
  const std::string archive = request_.function_string.substr(request_.function_word_end);
  // The archive text must name a file: redirection or a pipe in it would
  // make the lister's line do something else. DOS names never hold them.
  if (archive.find_first_of("<>|") != std::string::npos) {
    screen_.printf(1, screen::window::kActivity, "  exam: %s is no archive name; not run.\r", argument.c_str());
    write_response(dos::format("ZYMLAN exam: %s is no archive name.\n", argument.c_str()));
    return HandlerResult::completed;
  }

  std::optional<size_t> row = find_exam_entry(exam_table_, request_.function_string);
  const std::string line =
      row ? dos::format("%s %s >%s", exam_table_[*row].command.c_str(), archive.c_str(), request_.response_temp.c_str())
          : dos::format("echo Unknown archive type - %s >%s", archive.c_str(), request_.response_temp.c_str());
  if (refuse_command_line(line, "exam")) return HandlerResult::completed;
  screen_.printf(1, screen::window::kActivity, "%s", line.c_str());
  screen_.printf(1, screen::window::kActivity, "\r");
  write_log_line("EXAM " + line);
  run_command(line);
  if (stop_requested()) return stopped();

  dos::FileSystem& files = machine_.files();
  if (files.rename(request_.response_temp, request_.response_file) != dos::Error::none) {
    screen_.printf(1, screen::window::kActivity, "EXAM: error renaming %s to %s\r", request_.response_temp.c_str(),
                   request_.response_file.c_str());
  }
  files.remove(request_.response_temp);
  refresh_time();
  screen_.printf(1, screen::window::kActivity, "\r");
  show_status_line();
  return HandlerResult::completed;
}

HandlerResult Service::handle_dos() {
  const std::string argument = request_argument(request_.function_string);
  show_history_line(argument);
  dos::FileSystem& files = machine_.files();
  if (argument.empty()) {
    screen_.printf(1, screen::window::kActivity, "  dos: <no command found>\r");
    if (!write_response("ZYMLAN dos: no dos command found.\n")) return HandlerResult::abandoned;
    refresh_time();
    show_status_line();
    return HandlerResult::completed;
  }
  screen_.printf(1, screen::window::kActivity, "  dos: %s\r", argument.c_str());
  const std::string line = dos::format("%s >%s", argument.c_str(), request_.response_temp.c_str());
  if (refuse_command_line(line, "dos")) return HandlerResult::completed;
  write_log_line("DOS " + argument);
  run_command(line);
  if (stop_requested()) return stopped();
  files.rename(request_.response_temp, request_.response_file);
  files.remove(request_.response_temp);
  refresh_time();
  show_status_line();
  return HandlerResult::completed;
}

}  // namespace zymlan
