// EXAM and DOS: an external program's output becomes the answer, or,
// when there is none, one line saying why.
#include "dos/drives.h"
#include "dos/format.h"
#include "launcher/command_runner.h"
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
  if (!clear_response_temp()) return cannot_open_response();
  write_log_line("EXAM " + line);
  last_command_ = {};
  run_command(line);
  if (stop_requested()) return stopped();
  return take_command_answer("exam", line);
}

HandlerResult Service::handle_dos() {
  const std::string argument = request_argument(request_.function_string);
  show_history_line(argument);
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
  if (!clear_response_temp()) return cannot_open_response();
  write_log_line("DOS " + argument);
  last_command_ = {};
  run_command(line);
  if (stop_requested()) return stopped();
  return take_command_answer("dos", line);
}

HandlerResult Service::cannot_open_response() {
  screen_.printf(1, screen::window::kActivity, "  cannot open %s for output.\r", request_.response_temp.c_str());
  return HandlerResult::abandoned;
}

HandlerResult Service::take_command_answer(const char* what, const std::string& line) {
  dos::FileSystem& files = machine_.files();
  const CommandOutcome outcome = last_command_;
  const bool exam = std::string_view(what) == "exam";
  auto finish = [&] {
    refresh_time();
    if (exam) screen_.printf(1, screen::window::kActivity, "\r");
    show_status_line();
  };
  // A cut answer is no answer: as for the service's own answers, nothing
  // is put in place and the line stays busy.
  if (outcome.write_failed != dos::Error::none) {
    files.remove(request_.response_temp);
    screen_.printf(1, screen::window::kActivity, "  cannot write %s: %s\r", request_.response_temp.c_str(),
                   dos::error_text(outcome.write_failed));
    return HandlerResult::abandoned;
  }
  // Only a plain file the interpreter made is an answer; a link put there
  // meanwhile never is.
  dos::Result<dos::FileKind> kind = files.kind(request_.response_temp);
  const bool made = kind.ok() && *kind == dos::FileKind::regular && !files.is_link(request_.response_temp);
  if (!made) {
    // Nothing could run, or the interpreter failed: the board still gets
    // an answer, saying why.
    if (files.is_link(request_.response_temp)) clear_response_temp();
    std::string program(zymlan::launcher::split_command(line).program);
    if (program.size() > kShownProgramLength) program = program.substr(0, kShownProgramLength) + "...";
    const std::string why = outcome.not_run.empty() ? "the command interpreter made no answer file" : outcome.not_run;
    if (!outcome.shown) {
      screen_.printf(1, screen::window::kActivity, "\r  %s not run: %s.\r", program.c_str(), why.c_str());
    }
    if (exam) {
      screen_.printf(1, screen::window::kActivity, "EXAM: error renaming %s to %s\r", request_.response_temp.c_str(),
                     request_.response_file.c_str());
    }
    const bool answered =
        write_response(dos::format("ZYMLAN %s: %s was not run: %s\n", what, program.c_str(), why.c_str()));
    finish();
    return answered ? HandlerResult::completed : HandlerResult::abandoned;
  }
  if (files.rename(request_.response_temp, request_.response_file) != dos::Error::none && exam) {
    screen_.printf(1, screen::window::kActivity, "EXAM: error renaming %s to %s\r", request_.response_temp.c_str(),
                   request_.response_file.c_str());
  }
  files.remove(request_.response_temp);
  finish();
  return HandlerResult::completed;
}

}  // namespace zymlan
