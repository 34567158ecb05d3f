// ZYMLAN, the request service: start-up, the polling loop, the request
// protocol and the request handlers. One Service object holds all of the
// program's state; the machine and the screen are passed in.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/directory_lock.h"
#include "dos/directory_watch.h"
#include "dos/file_system.h"
#include "dos/machine.h"
#include "dos/text_file.h"
#include "launcher/launcher.h"
#include "screen/screen.h"
#include "service/command_line.h"
#include "service/exam_table.h"
#include "service/transfer_stats.h"

namespace zymlan {

// Limits of the request protocol's buffers, held at the boundaries.
constexpr size_t kLineLength = 511;        // characters read per request line
constexpr size_t kNameLength = 80;         // a file name of the protocol
constexpr size_t kWordLength = 91;         // origin and destination names
constexpr size_t kPatternLength = 91;
constexpr uint16_t kCopyBufferSize = 0xFF00;
constexpr size_t kCommandLineLength = 523;  // a line built for run_command
constexpr size_t kShownProgramLength = 64;  // of a program word in an answer
// The longest request directory (with its closing backslash) whose names
// all fit: the busy marker ZYMLANnn.BSY is the longest name in it.
constexpr size_t kRequestDirectoryLength = kNameLength - 12;
// The file in the request directory whose lock keeps a second service off.
constexpr const char* kLockFileName = "ZYMLAN.LCK";
// The exit code of a service that did not start: a command line it cannot
// serve, a request directory too long or on no drive, no copy buffer, or
// another service on its request directory. EXIT requests give 1 to 255,
// so a board that keeps below 254 is never taken for a refusal.
constexpr int kExitNotStarted = 254;
constexpr int kExitAlreadyServed = kExitNotStarted;
// The exit code of `--check` that found something wrong, and of `--stats`
// without a statistics file.
constexpr int kExitCheckFailed = 1;
// How long a request that looks unfinished (empty, or its last line
// without a line break) or keeps changing waits for later polls before it
// is taken as it is.
constexpr int64_t kUnfinishedRequestSeconds = 10;
// How long a request that grew since the last look must stay as it is
// before it is taken.
constexpr int64_t kSteadyRequestMs = 1000;

// The request being processed.
struct CurrentRequest {
  std::string request_file;
  std::string ack_file;
  std::string response_temp;
  std::string response_file;
  std::string busy_marker;
  std::string function_string;
  std::string shell_command;
  std::string request_note;
  std::string function_word;
  size_t function_word_end = 0;  // where the function word ends in the function string
  std::string origin_name;
  std::string destination_name;
  int word_count = 0;
};

enum class HandlerResult { completed, abandoned, exit };

// The outcome of a copy: number 0, or the run-time's error number of the
// step that failed with the text that describes it.
struct CopyResult {
  int number = 0;
  std::string text;
  bool stopped = false;  // a stop signal ended the shell command
  // A copy made: the origin's length and the seconds it took, counted
  // once the copy is in place.
  int64_t length = 0;
  int64_t seconds = 0;
  bool ok() const { return number == 0 && !stopped; }
  static CopyResult of(dos::Error error);  // the run-time's errno and text
};

class Service {
 public:
  // What a request file looked like, to tell whether it changed.
  struct RequestSnapshot {
    int64_t length = -1;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    bool operator==(const RequestSnapshot&) const = default;
  };

  Service(dos::Machine& machine, screen::Screen& screen);

  // The whole program after the banner: `args` excludes the program's path.
  // Returns the exit code.
  int run(const std::vector<std::string>& args);

  // Pieces of the run, reachable for tests.
  bool start(const std::vector<std::string>& args);  // false: end with start_exit_code()
  int start_exit_code() const { return start_exit_code_; }
  // Why start() ended the program, one line for standard error.
  const std::string& refusal() const { return refusal_; }
  // `zymlan --check`: the command line, the drives, the request directory,
  // the configuration file and the statistics file, each said in window 0,
  // without touching the request directory. Returns the exit code.
  int check(const std::vector<std::string>& args);
  std::optional<int> poll();                          // one pass of the loop
  std::optional<int> process_request(const dos::FindRecord& record);
  void write_log_line(const std::string& text);
  void load_stats();
  // Shows the first of a run of failures in window 0.
  dos::Error save_stats();

  // The wait between marking a line busy and reading its request.
  std::chrono::milliseconds busy_wait = std::chrono::seconds(1);
  // Runs at the end of that wait; tests act there as a board still writing.
  std::function<void()> while_busy;
  // Runs one command line and waits for it (a COPY's shell command, EXAM,
  // DOS); its result is not used. The launcher's by default; tests may
  // put a recorder in its place.
  std::function<int(const std::string& command_line)> run_command;

  const CommandLine& options() const { return options_; }
  const std::string& request_pattern() const { return request_pattern_; }
  TransferStats& stats() { return stats_; }
  std::vector<ExamEntry>& exam_table() { return exam_table_; }
  const CurrentRequest& request() const { return request_; }

 private:
  using Handler = HandlerResult (Service::*)();
  struct Command {
    const char* keyword;
    Handler handler;
  };
  static const std::array<Command, 6> kCommands;

  // A request file left for a later poll: when it was first left (the
  // clock's milliseconds), how it looked last and since when.
  struct PendingRequest {
    int64_t first_ms = 0;
    int64_t seen_ms = 0;
    RequestSnapshot snapshot;
  };

  // A request file as the search saw it, with its directory's mode.
  struct StuckRequest {
    uint32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint32_t directory_mode = 0;
    bool operator==(const StuckRequest&) const = default;
  };

  // Start-up.
  // Ends start-up with kExitNotStarted: the message in window 0 and `why`
  // for standard error.
  bool refuse(std::string why);
  bool allocate_copy_buffer();
  bool build_request_pattern();
  // False (and said, with the drive settings that map nothing when
  // `show_settings`) when the request directory's drive is mapped by no
  // setting: every search would fail for a reason never shown.
  bool check_request_drive(bool show_settings = true);
  void delete_stale_files();
  // False when another service holds the request directory.
  bool lock_request_directory();
  std::string lock_file_path() const;
  // Takes the lock again when the file held is no longer the lock file of
  // the request directory; the exit code when another service holds it.
  std::optional<int> check_request_lock();
  void read_config();
  // SIGHUP without a terminal: the exam table read again and the reload
  // logged; the service goes on.
  void reload_config();
  void read_swap_setting();
  dos::Result<dos::File> open_config();
  // Returns how many there are.
  int show_drive_problems();
  // Tells the service manager the last request and the counts.
  void tell_status();
  std::string request_directory_part() const;

  // The loop. The wait returns the whole seconds it lasted.
  int64_t wait_poll_interval();
  // Points the request directory's watch at where the directory is now;
  // true when the watch is new, so that what came before it is looked for.
  bool follow_request_directory();
  std::optional<int> handle_key(int key);
  int shutdown();
  void refresh_date();
  void refresh_time();
  void stamp_reset();  // zero the counts, From = now

  // The request protocol.
  bool read_request(dos::TextReader& reader);
  // Renames the request file that was read (`read`, still open) to its
  // acknowledgement; false (shown) when it is not to be carried out: it
  // was replaced meanwhile (the new one goes back for the next poll), or
  // it can be neither renamed nor deleted (then kept as stuck).
  bool acknowledge(const dos::File& read, const std::string& name, const StuckRequest& seen);
  // Notes how a request left for a later poll looks now.
  void leave_for_later(const std::string& name, const RequestSnapshot& seen, int64_t now_ms);
  // The permission bits of the request directory, 0 when it cannot be had.
  uint32_t directory_state(const std::string& dir);
  // The words whole, however long: only the handlers that use a word hold
  // it to its limit.
  void parse_function_string();
  // True (and the refusal shown) when word `number` (2 or 3) is longer than
  // the protocol's names.
  bool word_too_long(int number, const std::string& word);
  // Removes whatever has the response temporary's name (a left-over, a
  // link someone put there: shown), so that nothing is written through it;
  // false when it cannot be removed.
  bool clear_response_temp();
  // The response temporary made anew, exclusively, after clearing its name.
  dos::Result<dos::File> new_response_temp();
  std::optional<dos::TextWriter> open_response();
  // False (the temporary deleted, the error shown) unless written whole.
  bool finish_response(dos::TextWriter& writer);
  bool write_response(std::string_view answer);
  char history_id() const { return line_id_[0] == '0' ? ' ' : line_id_[0]; }

  // A stop signal arrived (while a child ran, which it then ended).
  bool stop_requested() { return machine_.keyboard().break_pending(); }
  // Abandons a request whose command a stop ended: a cut answer would be a
  // false one. The response temporary goes.
  HandlerResult stopped();

  // Handlers.
  HandlerResult handle_copy();
  HandlerResult handle_exit();
  HandlerResult handle_stats();
  HandlerResult handle_reset();
  HandlerResult handle_exam();
  HandlerResult handle_dos();
  // True (and the request answered) when a built line is too long to run
  // whole; `what` names the request in the message.
  bool refuse_command_line(const std::string& line, const char* what);
  // What the last command line of run_command came to, as far as the
  // answers of EXAM and DOS need it. A run_command that tests put in place
  // leaves it as that of a command that ran.
  struct CommandOutcome {
    std::string not_run;  // why nothing ran; empty when it ran
    bool shown = false;   // that reason is in window 0 already
    // A write into the answer failed: the interpreter took the cut file away.
    dos::Error write_failed = dos::Error::none;
  };
  CommandOutcome command_outcome(uint16_t result);
  // The answer of EXAM or DOS (`what`) after its command `line` ran: the
  // response temporary the interpreter made, renamed; or, without one, a
  // line saying why; or none for a cut one (abandoned, shown).
  HandlerResult take_command_answer(const char* what, const std::string& line);
  HandlerResult cannot_open_response();

  // The copier: origin into the temporary beside the destination, stamped,
  // then the shell command. The destination is only looked at, never
  // changed; the copy is counted and logged by handle_copy once it is in
  // place, so that a copy dropped never counts.
  CopyResult copy_file(const std::string& origin, const std::string& temporary, const std::string& destination);
  // The failure of opening the origin, named plainly for a directory.
  CopyResult origin_refused(const std::string& origin, dos::Error error);
  // Refusals before anything is written: the temporary's name taken, a
  // destination that is a directory or read-only.
  CopyResult check_destination(const std::string& origin, const std::string& temporary,
                               const std::string& destination);
  // The request's shell command for the copy `temporary`, or nothing when
  // none is to run (none given, or refused with a message).
  std::optional<std::string> shell_command_for(const std::string& temporary);
  // False when a stop signal ended the command or came before it.
  bool run_shell_command(const std::string& command);

  // Statistics.
  void show_stats_table();
  void show_status_line();
  // The history line of STATS, RESET, EXAM and DOS.
  void show_history_line(const std::string& argument);

  dos::Machine& machine_;
  screen::Screen& screen_;
  zymlan::launcher::Launcher launcher_;
  CommandLine options_;
  int16_t poll_counter_ = 0;
  // Seconds waited towards the next count of the poll counter: a wait that
  // a new request ends early counts only the time it lasted.
  int64_t waited_seconds_ = 0;
  dos::DirectoryWatch request_watch_;
  uint16_t copy_buffer_size_ = kCopyBufferSize;
  std::span<uint8_t> copy_buffer_;
  int copy_slot_ = OTHER_SLOT;  // statistics slot of the current copy
  std::optional<dos::TempFile> copy_temp_;  // a finished copy until it is put in place
  std::string request_pattern_;
  std::array<char, 2> line_id_{' ', ' '};
  std::string date_text_ = "01/01/80";
  std::string time_text_ = "00:00:00";
  TransferStats stats_;
  std::vector<ExamEntry> exam_table_ = builtin_exam_rows();
  CurrentRequest request_;
  std::optional<int> exit_code_;
  bool stats_save_failed_ = false;  // the last save failed and was shown
  dos::DirectoryLock request_lock_;  // held for the whole run
  int start_exit_code_ = 0;         // the exit code when start() ends the program
  std::string refusal_;
  int config_problems_ = 0;         // lines of the configuration file refused
  std::string last_request_;        // for the service manager's status
  // Request files that could be neither acknowledged nor deleted, as the
  // search saw them then with their directory's mode; tried again when
  // either changes, or every hour.
  std::map<std::string, StuckRequest> stuck_requests_;
  // Request files left for a later poll (unfinished, or changing).
  std::map<std::string, PendingRequest> pending_requests_;
  CommandOutcome last_command_;
};

// The STATS report of a statistics record, as a STATS request answers it,
// up to the given date and time.
std::string stats_report_text(const TransferStats& stats, const std::string& date_text, const std::string& time_text);
// Reads the statistics file `name` (ZYMNFS.DAT when it cannot be opened)
// from the DOS path `directory` as the service loads it; false when neither
// opens.
bool read_stats_file(dos::FileSystem& files, const std::string& directory, TransferStats& stats,
                     const dos::DateTime& now);

// The program: banner, usage, then the service. Returns the exit code.
// `adjust`, when given, sets the service up before it runs (tests).
int zymlan_main(dos::Machine& machine, screen::Console& console, const std::vector<std::string>& args,
                const std::function<void(Service&)>& adjust = {});

}  // namespace zymlan
