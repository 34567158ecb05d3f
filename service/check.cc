// `zymlan --check`: what a start with this command line would meet, said
// without starting: nothing in the request directory is made or changed.
#include "dos/format.h"
#include "service/display_case.h"
#include "service/service.h"
#include "service/texts.h"

namespace zymlan {

// Runs through the settings in turn, printing what each one resolves to and adding up the
// problems. A finding does not stop the run, so one call shows them all; the result is 0 only when
// the count stays 0.
int Service::check(const std::vector<std::string>& args) {
  screen_.init(kProgramName, dos::format("%s %s", kProgramName, kVersion));
  options_ = parse_command_line(args);
  read_swap_setting();
  // init leaves the full-screen flag set; this clears it, so the messages below go to standard
  // output instead of into windows.
  screen_.start(false);
  int problems = 0;
  auto problem = [&](const std::string& text) {
    // The limit of 250 keeps the line with its return inside the 256 characters of a screen
    // message.
    screen_.report(screen::Priority::error, "%.250s\r", text.c_str());
    ++problems;
  };

  problems += show_drive_problems();
  // The drive is looked at only once the pattern is built; whichever of the two fails, it counts
  // as one problem.
  if (build_request_pattern() && check_request_drive(false)) {
    const std::string dir = request_directory_part();
    // An empty directory part means the current directory, which resolve is given as ".\".
    dos::Result<dos::HostPath> host = machine_.drives().resolve(dir.empty() ? ".\\" : dir);
    if (!host.ok() || !host->exists) {
      // The host path is shown only if the name resolved. The joined string is a temporary that
      // lives until the whole call ends, so its c_str() stays valid for format.
      problem(dos::format("The request directory %s is not there%s%s: every look into it would find nothing.",
                          dir.c_str(), host.ok() ? " (" : "", host.ok() ? (host->path + ")").c_str() : ""));
    } else {
      screen_.printf(1, screen::window::kActivity, "Request directory %s is %s.\r", dir.c_str(),
                     host->path.c_str());
    }
  } else {
    ++problems;
  }
  if (!options_.log_path.empty()) {
    // Only the path has to resolve. A log that does not exist yet is no problem, as write_log_line
    // creates it.
    dos::Result<dos::HostPath> log = machine_.drives().resolve(options_.log_path);
    if (!log.ok()) {
      problem(dos::format("The log file %s cannot be reached: %s.", options_.log_path.c_str(),
                          dos::error_text(log.error())));
    } else {
      screen_.printf(1, screen::window::kActivity, "Log file %s is %s.\r", options_.log_path.c_str(),
                     log->path.c_str());
    }
  }

  // A missing configuration file is reported but not counted, since the built-in rows take its
  // place.
  if (open_config().ok()) {
    screen_.printf(1, screen::window::kActivity, "Configuration file found in the current directory.\r");
  } else {
    screen_.printf(1, screen::window::kActivity, "No Zymlan.Cfg in the current directory: the built-in rows.\r");
  }
  // Has to run before config_problems_ is added to the count below.
  read_config();
  screen_.printf(1, screen::window::kActivity, "\r");
  problems += config_problems_;
  if (launcher_.state().swap_setting != 0)
    screen_.printf(1, screen::window::kActivity, "Swap setting 0x%04X.\r", launcher_.state().swap_setting);

  TransferStats stats;
  if (read_stats_file(machine_.files(), "", stats, machine_.clock().now())) {
    screen_.printf(1, screen::window::kActivity, "Statistics file found: %.0f files counted since %s %s.\r",
                   static_cast<double>(stats.files[TOTAL_SLOT]), field_text(stats.from_date).c_str(),
                   field_text(stats.from_time).c_str());
  } else {
    screen_.printf(1, screen::window::kActivity, "No statistics file yet: the first save makes ZYMLAN.DAT.\r");
  }

  if (problems == 0) {
    screen_.printf(1, screen::window::kActivity, "All is well.\r");
    return 0;
  }
  screen_.printf(1, screen::window::kActivity, "%d problem%s found.\r", problems, problems == 1 ? "" : "s");
  return kExitCheckFailed;
}

}  // namespace zymlan
