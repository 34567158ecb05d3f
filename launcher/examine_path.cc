#include "launcher/examine_path.h"

#include "launcher/critical_error_guard.h"

namespace zymlan::launcher {
namespace {

constexpr size_t kDirectoryLimit = text_limit(kDirectorySize);
// Find-first takes hidden, system and directory entries as well.
constexpr uint8_t kFindAttributes = dos::attr::hidden | dos::attr::system | dos::attr::directory;

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_wildcard(char c) { return c == '?' || c == '*'; }

int with_attributes(int bits, uint8_t attributes) {
  return (bits & ~0x7F00) | ((attributes & 0x7F) << path_bits::attribute_shift);
}

// Drive and directory as a path to the directory itself: the closing
// separator goes, except right after the colon (the root keeps it).
std::string directory_target(const PathParts& parts) {
  std::string out = parts.drive + parts.directory;
  if (out.size() > 3 && is_separator(out.back())) out.pop_back();
  return out;
}

class Examiner {
 public:
  Examiner(dos::Machine& machine, LauncherState& state, PathParts& parts)
      : machine_(machine), state_(state), parts_(parts) {}

  int16_t run(std::string_view path) {
    parts_ = PathParts{};
    bits_ = 0;
    while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);

    char letter = machine_.drives().current_drive();
    if (path.size() >= 2 && path[1] == ':') {
      letter = static_cast<char>(static_cast<unsigned char>(path[0]) & ~0x20);
      if (static_cast<unsigned char>(letter) < 0x41 || static_cast<unsigned char>(letter) > 0x60)
        return path_error::invalid_drive;
      bits_ |= path_bits::drive;
      path.remove_prefix(2);
    }
    parts_.drive = {letter, ':'};

    dos::Result<std::string> cwd = machine_.drives().current_directory(letter);
    if (!cwd.ok() || critical()) return path_error::no_current_directory;
    kept_directory_ = parts_.drive + "\\" + *cwd;
    parts_.directory = "\\" + *cwd;
    if (parts_.directory.back() != '\\') parts_.directory += '\\';

    if (!path.empty()) {
      if (int16_t error = split(path)) return error;
      if (bits_ & path_bits::directory) {
        if (int16_t error = make_absolute(letter)) return error;
      }
    }
    if (!(bits_ & path_bits::wildcard)) {
      if (int16_t error = look_up()) return error;
    }
    // A directory found on disk may have grown it past its buffer.
    if (parts_.directory.size() > kDirectoryLimit) return path_error::directory_too_long;
    return static_cast<int16_t>(bits_);
  }

 private:
  bool critical() const { return state_.critical_error_seen != 0; }

  // Directory part, dot names, name and extension.
  int16_t split(std::string_view path) {
    size_t cut = path.find_last_of("\\/");
    if (cut != std::string_view::npos) {
      std::string_view directory = path.substr(0, cut + 1);
      if (directory.size() > kDirectoryLimit) return path_error::directory_too_long;
      parts_.directory = directory;
      bits_ |= path_bits::directory;
      path.remove_prefix(cut + 1);
    } else {
      parts_.directory.clear();
    }

    if (!path.empty() && path[0] == '.' && (path.size() == 1 || path[1] == '.')) {
      size_t dots = path.find_first_not_of('.');
      if (dots != std::string_view::npos) return path_error::invalid_name;
      dots = path.size();
      // Each dot past the second climbs one directory more.
      std::string up = dots >= 2 ? ".." : ".";
      for (size_t i = 2; i < dots; ++i) up += "\\..";
      up += '\\';
      if (parts_.directory.size() + up.size() > kDirectoryLimit) return path_error::directory_too_long;
      parts_.directory += up;
      bits_ |= path_bits::directory;
      return 0;
    }

    size_t i = 0;
    for (; i < path.size() && path[i] != '.'; ++i) {
      if (parts_.name.size() >= text_limit(kNameSize)) continue;
      parts_.name += path[i];
      bits_ |= path_bits::name;
      if (is_wildcard(path[i])) bits_ |= path_bits::wildcard;
    }
    if (i < path.size()) {
      bits_ |= path_bits::extension;
      parts_.extension = path.substr(i, text_limit(kExtensionSize));
      for (char c : parts_.extension)
        if (is_wildcard(c)) bits_ |= path_bits::wildcard;
    }
    return 0;
  }

  // Visits the directory to learn its absolute name; the drive's own
  // current directory is put back whatever happens.
  int16_t make_absolute(char letter) {
    dos::Drives& drives = machine_.drives();
    bool ok = drives.change_directory(directory_target(parts_)) == dos::Error::none && !critical();
    if (ok) {
      dos::Result<std::string> now = drives.current_directory(letter);
      ok = now.ok() && !critical();
      if (ok) {
        parts_.directory = "\\" + *now;
        if (!now->empty()) parts_.directory += '\\';
      }
    }
    drives.change_directory(kept_directory_);
    return ok ? 0 : path_error::no_directory;
  }

  // Whether the name is an existing file or directory.
  int16_t look_up() {
    if (parts_.name.empty() && parts_.extension.empty()) {
      bits_ |= path_bits::is_directory;
      if (parts_.directory == "\\") return 0;
      dos::Result<uint8_t> attributes = machine_.files().attributes(directory_target(parts_));
      if (!attributes.ok()) return path_error::no_directory;
      bits_ = with_attributes(bits_, *attributes);
      return 0;
    }
    std::string pattern = parts_.drive + parts_.directory + parts_.name + parts_.extension;
    dos::Result<dos::DirSearch> found = machine_.files().find_first(pattern, kFindAttributes);
    if (!found.ok()) return 0;
    const dos::FindRecord& entry = found->current();
    if (entry.attributes & dos::attr::directory) {
      parts_.directory += entry.name + "\\";
      parts_.name.clear();
      parts_.extension.clear();
      bits_ = (bits_ & ~(path_bits::extension | path_bits::name)) | path_bits::directory;
    } else {
      bits_ |= path_bits::exists;
    }
    bits_ = with_attributes(bits_, entry.attributes);
    return 0;
  }

  dos::Machine& machine_;
  LauncherState& state_;
  PathParts& parts_;
  int bits_ = 0;
  std::string kept_directory_;  // "C:\WORK": where the drive's directory goes back to
};

}  // namespace

int16_t examine_path(dos::Machine& machine, LauncherState& state, std::string_view path,
                     PathParts& parts, std::string& full_path) {
  CriticalErrorGuard guard(machine, state.critical_error_seen);
  int16_t result = Examiner(machine, state, parts).run(path);
  if (state.critical_error_seen) result = path_error::critical_error;
  // `path` may view `full_path`: it is written only now.
  if (result < 0) {
    full_path.clear();
  } else {
    full_path = parts.drive + parts.directory + parts.name + parts.extension;
  }
  return result;
}

}  // namespace zymlan::launcher
