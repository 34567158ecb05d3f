#include "dos/machine.h"

#include <utility>

#include "dos/dos_functions.h"
#include "dos/host/signals.h"
#include "dos/memory/memory_settings.h"
#include "dos/process.h"

namespace dos {
namespace {

// What a critical-error handler is told: a disk error on reading, with
// fail, retry and ignore allowed (AH), and the error (DI).
constexpr uint8_t kCriticalAllowed = 0x38;
constexpr uint16_t kDriveNotReady = 0x0002;
constexpr uint8_t kVideoVector = 0x10;
constexpr uint8_t kFastConsoleVector = 0x29;
constexpr uint8_t kTeletype = 0x0E;
constexpr int kDefaultRows = 25;

// Z: of a program in `exe_dir`: zdrive beside it where it was built, or
// lib/zymlan/zdrive under the prefix it was installed in (bin/ beside lib/).
std::string builtin_dir_beside(host::Host& host, const std::string& exe_dir) {
  std::string built = exe_dir + "/zdrive";
  if (host::Outcome<host::FileInfo> info = host.info(built); info.ok() && info->is_directory()) return built;
  size_t slash = exe_dir.rfind('/');
  std::string prefix = slash == std::string::npos ? std::string() : exe_dir.substr(0, slash);
  return prefix + "/lib/zymlan/zdrive";
}

}  // namespace

Machine::Machine(MachineOptions options)
    : host_(options.host ? std::move(options.host) : host::posix_host()),
      host_env_(std::move(options.host_env)),
      dos_version_(options.dos_version),
      directories_(*host_, options.watch_directories),
      drives_(directories_, host_env_, options.host_cwd, std::move(options.builtin_dir)),
      files_(drives_),
      clock_(options.clock ? std::move(options.clock) : std::make_unique<HostClock>(*host_)) {
  if (options.ignore_broken_pipes) host::ignore_broken_pipes();
  if (!options.name_store_dir.empty())
    directories_.keep_names_in(host::NameStore::open(*host_, options.name_store_dir));
  // A mapped drive whose host directory is gone is a critical error, taken
  // to whatever handler vector 24h points at now.
  drives_.on_not_ready = [this](char drive) {
    Registers regs;
    regs.set_ah(kCriticalAllowed);
    regs.set_al(static_cast<uint8_t>(dos_upper(drive) - 'A'));
    regs.di = kDriveNotReady;
    arena().interrupts.dispatch(InterruptTable::kCriticalError, regs);
  };
  if (options.raw_terminal) terminal_ = std::make_unique<host::Terminal>();
  keyboard_ = std::make_unique<bios::Keyboard>(*host_, options.keyboard);
  keyboard_->set_wait_hook([this] {
    if (video_) video_->present();
  });
  pending_ = Pending{std::move(options.arena), options.ems, options.xms, std::move(options.video),
                     std::move(options.program_host_path)};
}

void Machine::build_memory() {
  Pending options = std::move(*pending_);
  pending_.reset();
  // The running program sees the DOS environment table, as its children do.
  if (options.arena.environment.empty()) options.arena.environment = start_environment();
  if (options.arena.program_path.empty() && !options.program_host_path.empty()) {
    if (auto dos_path = drives_.to_dos(options.program_host_path)) options.arena.program_path = dos_upper(dos_path->text());
  }
  arena_ = std::make_unique<Arena>(options.arena);
  apply_memory_settings(host_env_, options.ems, options.xms);
  ems_ = std::make_unique<EmsManager>(arena_->memory, options.ems);
  ems_->install(arena_->interrupts);
  xms_ = std::make_unique<XmsManager>(arena_->memory, options.xms);
  xms_->install(arena_->interrupts);
  arena_->interrupts.set_vector(dos_function::kVector, arena_->interrupts.install_handler(
                                                         [this](Registers& regs) { dos_functions(*this, regs); }));
  video_ = std::make_unique<bios::Video>(*host_, arena_->memory, std::move(options.video),
                                         [clock = clock_.get()] { return clock->milliseconds(); });
  arena_->interrupts.set_vector(kVideoVector, arena_->interrupts.install_handler(
                                                  [video = video_.get()](Registers& regs) { video->interrupt(regs); }));
  // DOS's fast console output writes with the BIOS teletype, through
  // whatever vector 10h holds.
  arena_->interrupts.set_vector(kFastConsoleVector,
                                arena_->interrupts.install_handler([this](Registers& regs) {
                                  Registers teletype;
                                  teletype.set_ah(kTeletype);
                                  teletype.set_al(regs.al());
                                  interrupt(kVideoVector, teletype);
                                }));
}

void Machine::delay(std::chrono::milliseconds time) {
  if (video_) video_->present();
  host_->sleep_ms(time.count());
}

void Machine::add_program(const std::string& dos_path, ProgramBody body) {
  programs_[dos_upper(dos_path)] = std::move(body);
}

const ProgramBody* Machine::program(std::string_view dos_path) const {
  const auto it = programs_.find(dos_upper(dos_path));
  return it == programs_.end() ? nullptr : &it->second;
}

const std::vector<std::string>& Machine::start_environment() const {
  if (!start_env_) start_env_ = dos_environment(*this, &start_path_);
  return *start_env_;
}

const std::vector<std::string>* Machine::host_directories_of(std::string_view dos_path) const {
  const std::optional<std::string> start = find_variable(start_environment(), "PATH");
  return start && *start == dos_path ? &start_path_ : nullptr;
}

MachineOptions Machine::text_host_options() {
  host::Host& host = *host::posix_host();
  MachineOptions out;
  out.keyboard = bios::KeyboardOptions{};
  // A program whose output is no terminal runs as a daemon: a hang-up
  // signal asks it to read its settings again.
  out.keyboard.hangup_reloads = !host.is_terminal(host::kStandardOutput);
  out.raw_terminal = true;
  // The display fills the terminal's height; without colours it is the
  // monochrome one.
  out.video.rows = kDefaultRows;
  out.host_env = host.environment();
  out.host_cwd = host.working_directory();
  std::string dir = host.executable_path();
  if (!dir.empty()) {
    out.program_host_path = dir;
    dir.resize(dir.rfind('/'));
    out.builtin_dir = builtin_dir_beside(host, dir);
  }
  return out;
}

}  // namespace dos
