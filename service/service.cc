#include "service/service.h"

#include <algorithm>

#include "dos/clock.h"
#include "dos/directory_lock.h"
#include "dos/interpreter_exit.h"
#include "dos/process.h"
#include "dos/format.h"
#include "dos/host/service_manager.h"
#include "service/date_text.h"
#include "service/display_case.h"
#include "service/output_mode.h"
#include "service/texts.h"

namespace zymlan {
namespace {

constexpr int kKeyF1 = 0x3B00;
constexpr int kKeyF3 = 0x3D00;
constexpr int kCtrlBreak = -1;
constexpr int kCtrlC = 3;
constexpr size_t kShownDirectoryLength = 60;  // of a request directory refused as too long

}  // namespace

Service::Service(dos::Machine& machine, screen::Screen& screen)
    : machine_(machine),
      screen_(screen),
      launcher_(machine, {[&screen] { screen.child_begin(); }, [&screen] { screen.child_end(); }}),
      request_watch_(machine.host()) {
  run_command = [this](const std::string& line) {
    const uint16_t result = launcher_.run_command(line);
    last_command_ = command_outcome(result);
    return static_cast<int>(result);
  };
  launcher_.set_swapped_launcher([this](std::string_view program, std::string_view arguments, uint16_t method,
                                        const std::vector<std::string>& environment) {
    const uint16_t result = launcher_.launch_swapped(program, arguments, method, environment);
    // Its callers look at no result, so a launch that ran nothing is told here.
    if (const char* why = zymlan::launcher::launch_failure_text(result, launcher_.state().swap_reached)) {
      const char* hint = result == zymlan::launcher::launch_result::not_found
                             ? " (internal commands run only with swapping off)"
                             : "";
      screen_.printf(1, screen::window::kActivity, "\r  %.*s not run: %s%s.\r", static_cast<int>(program.size()),
                     program.data(), why, hint);
    }
    return result;
  });
}

Service::CommandOutcome Service::command_outcome(uint16_t result) {
  const zymlan::launcher::LauncherState& state = launcher_.state();
  if (result == zymlan::launcher::kProgramWordTooLong) {
    return {dos::format("its first word is longer than %zu characters",
                        zymlan::launcher::text_limit(zymlan::launcher::kProgramWordSize)),
            false, dos::Error::none};
  }
  if (state.swap_setting != 0) {
    if (const char* why = zymlan::launcher::launch_failure_text(result, state.swap_reached)) return {why, true, {}};
    // A normal end: the interpreter's exit code in the low byte.
    if ((result >> 8) != 0) return {};
    if (std::optional<dos::Error> failed = dos::write_failure_of_exit_code(result & 0xFF)) return {{}, false, *failed};
    return {};
  }
  if (state.system_status < 0) return {"the command interpreter could not be started", false, dos::Error::none};
  if (std::optional<dos::Error> failed = dos::write_failure_of_exit_code(state.system_status)) return {{}, false, *failed};
  return {};
}

namespace {

// `zymlan --stats DIR`: the report a STATS request would answer, from the
// statistics file in DIR, with nothing started.
int print_stats_report(dos::Machine& machine, screen::Console& console, const std::string& directory) {
  TransferStats stats;
  const dos::DateTime now = machine.clock().now();
  if (!read_stats_file(machine.files(), directory, stats, now)) {
    console.write_error(dos::format("zymlan: no statistics file ZYMLAN.DAT (or ZYMNFS.DAT) in %s",
                                    directory.empty() ? "the current directory" : directory.c_str()));
    return kExitCheckFailed;
  }
  console.write(stats_report_text(stats, date_text_of(now), time_text_of(now)));
  return 0;
}

}  // namespace

int zymlan_main(dos::Machine& machine, screen::Console& console, const std::vector<std::string>& args,
                const std::function<void(Service&)>& adjust) {
  const ProgramAction action = parse_program_action(args);
  switch (action.kind) {
    case ProgramAction::Kind::help:
      console.write(kHelpText);
      return 0;
    case ProgramAction::Kind::version:
      console.write(dos::format(kVersionFormat, kPackageVersion));
      return 0;
    case ProgramAction::Kind::refused:
      console.write_error("zymlan: " + action.error);
      console.write_error("Try 'zymlan --help' for more information.");
      return kExitNotStarted;
    case ProgramAction::Kind::stats:
      return print_stats_report(machine, console, action.args.front());
    case ProgramAction::Kind::check:
    case ProgramAction::Kind::serve:
      break;
  }
  const bool check = action.kind == ProgramAction::Kind::check;
  auto usage = [&console] {
    for (const char* line : kUsageLines) console.write(line);
  };
  if (args.empty()) {
    console.write(dos::format(kBannerFormat, kVersion));
    usage();
    return 0;
  }
  if (!parse_command_line(action.args).has_request_directory) {
    // Options alone name no request directory to watch: under a service
    // manager an empty setting, which must not pass for a clean run.
    console.write(dos::format(kBannerFormat, kVersion));
    usage();
    console.write_error("zymlan: no request directory given");
    return kExitNotStarted;
  }
  console.write_message(dos::format(kBannerFormat, kVersion));
  screen::Screen screen(machine, console, [&machine] { return machine.clock().milliseconds(); });
  Service service(machine, screen);
  if (adjust) adjust(service);
  if (check) return service.check(action.args);
  int code = 0;
  try {
    code = service.run(action.args);
  } catch (const dos::ProgramExit& exit) {
    // DOS ended the program: chain mode, or a swapped run whose memory
    // could not be taken back.
    code = exit.code;
  }
  if (!service.refusal().empty()) console.write_error("zymlan: " + service.refusal());
  return code;
}

int Service::run(const std::vector<std::string>& args) {
  if (!start(args)) return start_exit_code_;
  for (;;) {
    if (std::optional<int> code = poll()) return *code;
  }
}

bool Service::refuse(std::string why) {
  refusal_ = std::move(why);
  start_exit_code_ = kExitNotStarted;
  return false;
}

bool Service::start(const std::vector<std::string>& args) {
  stamp_reset();
  refresh_date();
  refresh_time();
  screen_.init(kProgramName, dos::format("%s %s", kProgramName, kVersion));
  options_ = parse_command_line(args);
  read_swap_setting();
  options_.full_screen = full_screen_mode(options_, launcher_.state().swap_setting, screen_.output_is_terminal());
  screen_.start(options_.full_screen);
  line_id_ = {' ', ' '};
  if (!allocate_copy_buffer()) return refuse("cannot allocate the copy buffer");
  if (!build_request_pattern()) {
    return refuse(dos::format("the request directory %.60s is longer than %zu characters",
                              options_.request_directory.c_str(), kRequestDirectoryLength - 1));
  }
  if (!check_request_drive()) return false;
  if (!lock_request_directory()) return false;
  write_log_line(dos::format("Startup %s %s", kProgramName, kVersion));
  delete_stale_files();
  read_config();
  show_drive_problems();
  screen_.printf(1, screen::window::kActivity, "\r\rWaiting for files: %s", display_case(request_pattern_).c_str());
  load_stats();
  // Ready only now: the directory is ours, so a second service fails its
  // start instead of passing for a running one.
  dos::host::notify_ready("Waiting for requests");
  tell_status();
  return true;
}

bool Service::check_request_drive(bool show_settings) {
  const std::string dir = request_directory_part();
  if (machine_.drives().absolute(dir.empty() ? ".\\" : dir).ok()) return true;
  const char letter = dir.size() >= 2 && dir[1] == ':' ? dos::dos_upper(dir[0]) : machine_.drives().current_drive();
  if (show_settings) {
    for (const std::string& bad : machine_.drives().bad_settings())
      screen_.report(screen::Priority::error, "\r%.200s\r", bad.c_str());
  }
  screen_.report(screen::Priority::error,
                 "\rThe request directory %s is on drive %c:, which no setting maps.\r"
                 "Map it in the environment (DOS_DRIVE_%c=/srv/bbs/req). This one ends.\r",
                 dir.c_str(), letter, letter);
  return refuse(dos::format("the request directory %s is on drive %c:, which no DOS_DRIVE_%c setting maps",
                            dir.c_str(), letter, letter));
}

// Drive settings that map nothing and PATH directories out of every
// drive's reach: either leaves requests failing for no reason shown.
int Service::show_drive_problems() {
  int problems = 0;
  for (const std::string& bad : machine_.drives().bad_settings()) {
    screen_.report(screen::Priority::warning, "\r%.200s\r", bad.c_str());
    ++problems;
  }
  for (const std::string& dir : dos::unreachable_path_directories(machine_)) {
    screen_.report(screen::Priority::warning, "\rPATH directory %.160s is on no drive: its programs are not found\r",
                   dir.c_str());
    ++problems;
  }
  return problems;
}

bool Service::allocate_copy_buffer() {
  dos::Arena& arena = machine_.arena();
  dos::Result<dos::ByteBlock> block = arena.allocate_bytes(copy_buffer_size_);
  if (!block.ok()) {
    // All but 1,024 bytes of what is left, as a 16-bit count: with less than
    // that free the count wraps to a size that cannot be had either.
    copy_buffer_size_ = static_cast<uint16_t>(arena.largest_free_bytes() - 1024u);
    block = arena.allocate_bytes(copy_buffer_size_);
  }
  if (!block.ok() || copy_buffer_size_ == 0) {
    screen_.report(screen::Priority::error, "\rCannot allocte COPY buffer. Unable to continue!\r");
    return false;
  }
  copy_buffer_ = block->bytes;
  screen_.printf(1, screen::window::kActivity, "Allocated %u bytes for copy.\r", copy_buffer_size_);
  return true;
}

bool Service::build_request_pattern() {
  std::string dir = options_.request_directory;
  if (dir.empty()) dir = ".\\";
  if (dir.back() != '\\') dir += '\\';
  if (dir.size() > kRequestDirectoryLength) {
    // One message of the screen's length, however long the directory: its
    // beginning is enough to recognise it.
    screen_.report(screen::Priority::error,
                   "\rThe request directory %.*s... is longer than %zu characters.\r"
                   "Map a drive to it (DOS_DRIVE_R=/srv/bbs/req) and give R:\\ instead.\r",
                   static_cast<int>(kShownDirectoryLength), options_.request_directory.c_str(),
                   kRequestDirectoryLength - 1);
    return false;
  }
  request_pattern_ = dir + "Lan*.Req";
  return true;
}

std::string Service::request_directory_part() const {
  size_t cut = request_pattern_.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : request_pattern_.substr(0, cut + 1);
}

std::string Service::lock_file_path() const {
  const std::string dir = request_directory_part();
  return (dir.empty() ? ".\\" : dir) + kLockFileName;
}

bool Service::lock_request_directory() {
  // Two services on one directory would run requests twice and copy into
  // one temporary; this must come before the stale answers are deleted.
  const std::string dir = request_directory_part();
  dos::DirectoryLock lock = dos::lock_directory(machine_.files(), lock_file_path());
  switch (lock.state) {
    case dos::DirectoryLock::State::held:
      request_lock_ = std::move(lock);
      return true;
    case dos::DirectoryLock::State::taken:
      screen_.report(screen::Priority::error,
                     "\rThe request directory %s is served by another ZYMLAN, process %d\r"
                     "(it holds the lock on %s). This one ends.\r",
                     dir.c_str(), lock.owner_pid, lock.host_path.c_str());
      return refuse(dos::format("the request directory %s is served by another ZYMLAN, process %d", dir.c_str(),
                                lock.owner_pid));
    case dos::DirectoryLock::State::unsupported:
    case dos::DirectoryLock::State::failed:
      break;
  }
  screen_.report(screen::Priority::warning, "The request directory %s cannot be locked (%s):\r"
                 "  a second ZYMLAN on it would not be noticed.\r",
                 dir.c_str(), dos::error_text(lock.error));
  return true;
}

void Service::delete_stale_files() {
  const std::string dir = request_directory_part();
  for (const char* pattern : {"lan*.ACK", "lan*.RSP"}) {
    dos::Result<dos::DirSearch> search = machine_.files().find_first(dir + pattern, 0);
    if (!search.ok()) continue;
    do {
      std::string name = dir + search->current().name;
      screen_.printf(1, screen::window::kActivity, "deleting %s\r", name.c_str());
      machine_.files().remove(name);
    } while (search->next());
  }
}

std::optional<int> Service::poll() {
  if (options_.poll_interval != 0) {
    // The counter counts whole intervals of waiting, however many wake-ups
    // they took, so the hourly actions keep their cadence.
    waited_seconds_ += wait_poll_interval();
    for (; waited_seconds_ >= options_.poll_interval; waited_seconds_ -= options_.poll_interval) {
      if (++poll_counter_ <= (60 / options_.poll_interval) * 60) continue;
      poll_counter_ = 0;
      stuck_requests_.clear();  // a mended directory takes them at last
      save_stats();
      screen_.redraw();
      show_stats_table();
    }
  }
  dos::bios::Keyboard& keyboard = machine_.keyboard();
  if (keyboard.take_reload()) reload_config();
  if (keyboard.key_ready()) {
    if (std::optional<int> code = handle_key(keyboard.read_key())) return code;
  }

  if (std::optional<int> code = check_request_lock()) return code;
  dos::Result<dos::DirSearch> search = machine_.files().find_first(request_pattern_, 0);
  if (!search.ok()) {
    pending_requests_.clear();
    refresh_time();
    screen_.show_clock(time_text_.c_str());
    return std::nullopt;
  }
  std::vector<std::string> found;
  do {
    found.push_back(search->current().name);
    if (std::optional<int> code = process_request(search->current())) return code;
    // A stop signal during a request ends the service before the next one.
    if (stop_requested()) return shutdown();
  } while (search->next());
  // A request that went away starts afresh when its name comes again.
  std::erase_if(pending_requests_, [&found](const auto& entry) {
    return std::find(found.begin(), found.end(), entry.first) == found.end();
  });
  return std::nullopt;
}

std::optional<int> Service::check_request_lock() {
  // No guard to keep (a share without locks), or the one held still guards.
  if (request_lock_.state != dos::DirectoryLock::State::held) return std::nullopt;
  if (dos::still_guards(machine_.host(), request_lock_)) return std::nullopt;
  dos::FileSystem& files = machine_.files();
  const std::string path = lock_file_path();
  // The directory or its lock file was replaced or deleted (rm -rf and
  // mkdir; a DEL from a machine that takes no locks): locked again before
  // a request is taken, unless another service got there first.
  dos::DirectoryLock lock = dos::lock_directory(files, path);
  switch (lock.state) {
    case dos::DirectoryLock::State::held:
      screen_.report(screen::Priority::warning, "\rThe lock file %s was replaced or deleted; locked again.\r",
                     lock.host_path.c_str());
      request_lock_ = std::move(lock);
      return std::nullopt;
    case dos::DirectoryLock::State::taken:
      screen_.report(screen::Priority::error,
                     "\rThe request directory %s is now served by another ZYMLAN, process %d\r"
                     "(it holds the lock on %s). This one ends.\r",
                     request_directory_part().c_str(), lock.owner_pid, lock.host_path.c_str());
      save_stats();
      return kExitAlreadyServed;
    case dos::DirectoryLock::State::unsupported:
    case dos::DirectoryLock::State::failed:
      break;
  }
  // Not there now (a directory gone for the moment): tried again at the
  // next poll, and no request is found meanwhile.
  return std::nullopt;
}

int64_t Service::wait_poll_interval() {
  dos::Clock& clock = machine_.clock();
  int64_t start = clock.seconds();
  // A request written on this host ends the wait at once; one written from
  // another machine is found when the interval is up.
  bool changed = follow_request_directory();
  for (;;) {
    int64_t now = clock.seconds();
    if (now < start) start = now;  // the clock was set back
    if (changed || now - start >= options_.poll_interval) return now - start;
    // A key (or a stop signal, or a reload) ends the wait early too; it is
    // taken below.
    if (machine_.keyboard().wait_for_key(250, request_watch_.fd()) || machine_.keyboard().reload_pending())
      return std::max<int64_t>(clock.seconds() - start, 0);
    changed = request_watch_.take_changes();
  }
}

bool Service::follow_request_directory() {
  dos::Result<dos::HostPath> host = machine_.drives().resolve(request_directory_part());
  const bool found = host.ok() && host->exists;
  return request_watch_.follow(found ? host->path : std::string());
}

std::optional<int> Service::handle_key(int key) {
  if ((key & 0xFF) == '?' || key == kKeyF1) {
    show_stats_table();
  } else if (key == kCtrlBreak || (key & 0xFF) == kCtrlC || key == kKeyF3) {
    return shutdown();
  }
  return std::nullopt;
}

int Service::shutdown() {
  dos::host::notify_stopping();
  save_stats();
  screen_.stop();
  line_id_ = {' ', ' '};
  write_log_line(dos::format("Shutdown %s %s", kProgramName, kVersion));
  return 0;
}

void Service::refresh_date() { date_text_ = date_text_of(machine_.clock().now()); }

void Service::refresh_time() { time_text_ = time_text_of(machine_.clock().now()); }

void Service::stamp_reset() {
  const dos::DateTime now = machine_.clock().now();
  reset_stats(stats_, date_text_of(now), time_text_of(now));
}

}  // namespace zymlan
