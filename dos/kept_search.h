// A directory search made again and again for one pattern (the service's
// Lan*.Req at every poll), kept current from the directory's change events
// instead of reading the whole directory each time: a search then costs a
// look at each match, however many other names the directory holds.
//
// The kept names are trusted only where every change comes with an event:
// a local file system, under a watch that is in place and has lost
// nothing. A network share's other machines change it without events, so
// there every search reads the directory (through the listing cache); so
// does the first search after the events overflowed, the directory was
// replaced or the drive moved, and the one after refresh().
#pragma once

#include <cstdint>
#include <string>

#include "dos/directory_watch.h"
#include "dos/file_system.h"
#include "dos/host/directories.h"

namespace dos {

// Whether a directory watch sees every change on a file system of this
// type (statfs's magic number): the local disk and memory file systems,
// whose changes all go through this kernel. Unknown types are not trusted.
bool watch_sees_every_change(int64_t file_system_type);

class KeptSearch {
 public:
  // Searches `pattern` (a DOS path with wildcards in its last component)
  // for entries with `attributes`, as FileSystem::find_first does.
  KeptSearch(FileSystem& files, std::string pattern, uint8_t attributes);

  // Find-first over the pattern: what FileSystem::find_first would answer.
  // It follows the directory first, unless follow() was called since the
  // last search (a wait that began with it).
  Result<DirSearch> find_first();

  // Points the watch at where the pattern's directory is now (the drive
  // may name another, a share may have been mounted on it); true when the
  // watch is new, so that what came before it is looked for at once.
  bool follow();
  // Readable when the directory may have changed; -1 while not watched.
  int fd() const { return watch_.fd(); }
  // Takes the waiting events into the kept names; true when one may have
  // brought a match (a name arrived or was written), or anything may have
  // happened.
  bool take_changes();

  // Whether the last find_first came from the kept names.
  bool kept() const { return kept_; }
  // The next find_first reads the directory in full.
  void refresh() { seeded_ = false; }

 private:
  // Whether the kept entry of a host name shows under a matching DOS name.
  bool matches(const std::string& host_name);
  // Reads the names in full; false when the directory cannot be listed.
  bool seed();

  FileSystem& files_;
  std::string pattern_;
  std::string directory_;  // the pattern's directory part
  std::string template_;   // of its name part, 11 characters
  uint8_t attributes_;
  DirectoryWatch watch_;
  // Where follow() found the directory: its host path (empty: nowhere),
  // and whether it is a drive's root.
  std::string host_dir_;
  bool at_root_ = false;
  bool followed_ = false;  // since the last search
  // The watched directory's file system shows every change as an event.
  bool trusted_fs_ = false;
  bool seeded_ = false;
  bool kept_ = false;
  // While seeded: the directory's entries, kept in step with the events,
  // which also settle what an arrival or a departure does to the DOS names
  // of its case twins and of contested aliases.
  host::Listing listing_;
};

}  // namespace dos
