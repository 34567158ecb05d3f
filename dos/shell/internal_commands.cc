#include "dos/shell/internal_commands.h"

#include "dos/drives.h"

namespace dos::shell {
namespace {

constexpr InternalCommand kCommands[] = {
    {"BREAK", break_command},   {"CALL", call_command},     {"CD", cd_command},
    {"CHDIR", cd_command},      {"CLS", cls_command},       {"COPY", copy_command},
    {"DATE", date_command},     {"DEL", del_command},       {"DIR", dir_command},
    {"ECHO", echo_command},     {"ERASE", del_command},     {"EXIT", exit_command},
    {"FOR", for_command},       {"GOTO", goto_command},     {"IF", if_command},
    {"MD", md_command},         {"MKDIR", md_command},      {"PATH", path_command},
    {"PAUSE", pause_command},   {"PROMPT", prompt_command}, {"RD", rd_command},
    {"REM", rem_command},       {"REN", ren_command},       {"RENAME", ren_command},
    {"RMDIR", rd_command},      {"SET", set_command},       {"SHIFT", shift_command},
    {"TIME", time_command},     {"TRUENAME", truename_command}, {"TYPE", type_command},
    {"VER", ver_command},       {"VERIFY", verify_command}, {"VOL", vol_command},
};

bool takes_dots(std::string_view name) {
  return name == "CD" || name == "CHDIR" || name == "MD" || name == "MKDIR" || name == "RD" ||
         name == "RMDIR";
}

}  // namespace

std::span<const InternalCommand> internal_commands() { return kCommands; }

std::optional<InternalMatch> find_internal(std::string_view word) {
  for (const InternalCommand& c : kCommands) {
    if (dos_iequal(word, c.name)) return InternalMatch{&c, word.size()};
  }
  for (const InternalCommand& c : kCommands) {
    const size_t n = c.name.size();
    if (word.size() <= n || !dos_iequal(word.substr(0, n), c.name)) continue;
    const char next = word[n];
    const bool joined = next == '\\' || next == '/' || next == '+' || next == '[' || next == ']' ||
                        (c.name == "ECHO" && (next == '.' || next == ':')) ||
                        (takes_dots(c.name) && next == '.' && n + 1 < word.size() && word[n + 1] == '.');
    if (joined) return InternalMatch{&c, n};
  }
  return std::nullopt;
}

}  // namespace dos::shell
