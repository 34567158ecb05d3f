// A directory search made again and again for one pattern (the service's
// Lan*.Req at every poll), with a watch on its directory that ends a wait
// as soon as a name that may match arrives.
//
// The search itself is the file system's: where the directory service
// keeps the directory's listing in step by its own watch (a local file
// system, under a watch that has lost nothing), a search costs a look at
// each match however many other names the directory holds. A network
// share's other machines change it without events, so there every search
// reads the directory whose stamps moved; so does the first search after
// the events overflowed, the directory was replaced or the drive moved,
// and the one after refresh().
#pragma once

#include <cstdint>
#include <string>

#include "dos/directory_watch.h"
#include "dos/file_system.h"

namespace dos {

class KeptSearch {
 public:
  // Searches `pattern` (a DOS path with wildcards in its last component)
  // for entries with `attributes`, as FileSystem::find_first does.
  KeptSearch(FileSystem& files, std::string pattern, uint8_t attributes);

  // Find-first over the pattern. It follows the directory first, unless
  // follow() was called since the last search (a wait that began with it).
  Result<DirSearch> find_first();

  // Points the watch at where the pattern's directory is now (the drive
  // may name another, a share may have been mounted on it); true when the
  // watch is new, so that what came before it is looked for at once.
  bool follow();
  // Readable when the directory may have changed; -1 while not watched.
  int fd() const { return watch_.fd(); }
  // Takes the waiting events; true when one may have brought a match (a
  // name arrived or was written), or anything may have happened.
  bool take_changes();

  // Whether the directory's listing is kept in step by a watch now, so that
  // the next find_first reads nothing.
  bool kept() const;
  // The next find_first reads the directory in full.
  void refresh();

 private:
  FileSystem& files_;
  std::string pattern_;
  std::string template_;  // of its name part, 11 characters
  uint8_t attributes_;
  DirectoryWatch watch_;
  // Where follow() found the directory: its host path (empty: nowhere),
  // and whether it is a drive's root.
  std::string host_dir_;
  bool at_root_ = false;
  bool followed_ = false;  // since the last search
};

}  // namespace dos
