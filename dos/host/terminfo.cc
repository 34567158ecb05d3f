#include "dos/host/terminfo.h"

#include <dlfcn.h>

// Last: its capability macros (`tab`, `lines`, ...) would rewrite our names.
#include <term.h>

namespace dos::host {
namespace {

// The terminal description library, loaded when a description is first
// wanted: most runs of a program never show a display (every command line
// starts the interpreter), and having the loader map the library and bind
// its symbols at each start cost more than the interpreter's own work.
struct Library {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::set_curterm) set_curterm = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::tigetnum) tigetnum = nullptr;
  decltype(&::tigetflag) tigetflag = nullptr;
  decltype(&::tiparm) tiparm = nullptr;
  const char* const* strnames = nullptr;
  const char* const* numnames = nullptr;
  const char* const* boolnames = nullptr;
};

// The sonames it goes by: its own, or within ncurses where ncurses is not
// split.
constexpr const char* kSonames[] = {"libtinfo.so.6", "libncursesw.so.6", "libncurses.so.6"};

template <typename T>
bool bind(void* handle, const char* name, T& to) {
  to = reinterpret_cast<T>(::dlsym(handle, name));
  return to != nullptr;
}

std::optional<Library> open_library() {
  for (const char* soname : kSonames) {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    Library lib;
    if (bind(handle, "setupterm", lib.setupterm) && bind(handle, "set_curterm", lib.set_curterm) &&
        bind(handle, "del_curterm", lib.del_curterm) && bind(handle, "tigetstr", lib.tigetstr) &&
        bind(handle, "tigetnum", lib.tigetnum) && bind(handle, "tigetflag", lib.tigetflag) &&
        bind(handle, "tiparm", lib.tiparm) && bind(handle, "strnames", lib.strnames) &&
        bind(handle, "numnames", lib.numnames) && bind(handle, "boolnames", lib.boolnames))
      return lib;
    ::dlclose(handle);
  }
  return std::nullopt;
}

// Loaded once, kept for the process's life.
const Library* library() {
  static const std::optional<Library> lib = open_library();
  return lib ? &*lib : nullptr;
}

}  // namespace

std::string Terminfo::string_of(std::string_view name) const {
  auto it = strings.find(std::string(name));
  return it == strings.end() ? std::string() : it->second;
}

int Terminfo::number_of(std::string_view name) const {
  auto it = numbers.find(std::string(name));
  return it == numbers.end() ? -1 : it->second;
}

bool Terminfo::flag_of(std::string_view name) const {
  auto it = flags.find(std::string(name));
  return it != flags.end() && it->second;
}

std::optional<Terminfo> load_terminfo(const std::string& term, int fd) {
  const Library* lib = library();
  if (!lib) return std::nullopt;
  // setupterm replaces the library's current terminal; the one in force
  // before is put back afterwards.
  // (set_curterm tells the one it replaces, so it is read by being put back.)
  TERMINAL* previous = lib->set_curterm(nullptr);
  lib->set_curterm(previous);
  int status = 0;
  // 0 is the library's OK, which only its curses header names.
  if (lib->setupterm(term.empty() ? nullptr : term.c_str(), fd, &status) != 0) return std::nullopt;
  Terminfo out;
  for (int i = 0; lib->strnames[i] != nullptr; ++i) {
    const char* value = lib->tigetstr(lib->strnames[i]);
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) out.strings[lib->strnames[i]] = value;
  }
  for (int i = 0; lib->numnames[i] != nullptr; ++i) {
    const int value = lib->tigetnum(lib->numnames[i]);
    if (value >= 0) out.numbers[lib->numnames[i]] = value;
  }
  for (int i = 0; lib->boolnames[i] != nullptr; ++i) {
    if (lib->tigetflag(lib->boolnames[i]) == 1) out.flags[lib->boolnames[i]] = true;
  }
  TERMINAL* ours = lib->set_curterm(previous);
  lib->del_curterm(ours);
  return out;
}

std::string fill_parameters(const std::string& format, int first, int second) {
  const Library* lib = library();
  if (format.empty() || !lib) return {};
  const char* filled = lib->tiparm(format.c_str(), first, second);
  return filled ? std::string(filled) : std::string();
}

}  // namespace dos::host
