// The DOS file services on DOS paths: open with sharing modes, create,
// delete, rename, replace, attributes, directories and directory search.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/devices.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/file.h"
#include "dos/names.h"
#include "dos/result.h"

namespace dos {

enum class Access { read, write, read_write };

// DOS sharing modes. Deny-write takes an exclusive open-file-description lock
// for the life of the handle; a writer's open fails with the sharing error
// (access denied) while another handle of ours holds one. Host programs that
// take no locks cannot be kept out.
enum class Share { deny_none, deny_write };

struct OpenMode {
  Access access = Access::read;
  Share share = Share::deny_none;
  bool create = false;    // create the file when it is missing
  bool truncate = false;  // empty an existing file
  bool append = false;    // every write goes to the end
  bool exclusive = false; // with create: file_exists when the name is taken
  // Only a regular file: a FIFO, socket or device is refused (access
  // denied). The open never blocks, and the type is taken from the handle,
  // so a name swapped meanwhile cannot slip something else in.
  bool regular_only = false;
  // A symbolic link as the name itself is refused (access denied), never
  // followed: for files in a directory others can write.
  bool no_follow = false;
};

enum class FileKind { regular, directory, other };

// A file being written that gets its name only when it is complete (see
// FileSystem::create_temporary): until link_temporary it has none where the
// host can do that, so a crash leaves nothing behind.
struct TempFile {
  File file;
  std::string host_path;  // where link_temporary puts it
  bool named = false;     // created under its name at once (no unnamed files here)
};

// File attribute bits as DOS keeps them.
namespace attr {
constexpr uint8_t read_only = 0x01;
constexpr uint8_t hidden = 0x02;
constexpr uint8_t system = 0x04;
constexpr uint8_t volume = 0x08;
constexpr uint8_t directory = 0x10;
constexpr uint8_t archive = 0x20;
}  // namespace attr

// One entry of a directory search, as the DOS find record holds it.
struct FindRecord {
  uint8_t attributes = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::string name;  // the entry's DOS name: 8.3, code page 437, upper case
};

// A directory search: a snapshot of the matching names, in name order, taken
// when the search starts.
class DirSearch {
 public:
  DirSearch() = default;
  explicit DirSearch(std::vector<FindRecord> entries) : entries_(std::move(entries)) {}
  const FindRecord& current() const { return entries_[next_ - 1]; }
  // Find-next: moves to the next entry; false when there is none.
  bool next() {
    if (next_ >= entries_.size()) return false;
    ++next_;
    return true;
  }

 private:
  std::vector<FindRecord> entries_;
  size_t next_ = 1;
};

// Every service takes the DOS rules on names first: a name whose base is a
// device name (NUL, CON, PRN, AUX, LPT1-3, COM1-4) reaches the device in any
// directory that exists and with any extension; the built-in drive is never
// written; a new name (create, rename, directory) must be one DOS can hold.
class FileSystem {
 public:
  explicit FileSystem(Drives& drives) : drives_(drives), host_(drives.host()) {}

  // A device opens as a device handle (see File), whatever the mode.
  Result<File> open(std::string_view path, OpenMode mode);
  // Creates or truncates for reading and writing, deny-none.
  Result<File> create(std::string_view path);

  // Delete: refused for a read-only file and for a directory.
  Error remove(std::string_view path);
  // DOS rename: refused when the new name exists.
  Error rename(std::string_view from, std::string_view to);
  // Puts `from` in place of `to` in one host rename, after flushing `from`
  // to disk; refused when `to` is read-only or not a regular file (a
  // directory, device, FIFO or socket is never replaced). Nothing is ever
  // without a file.
  Error replace(std::string_view from, std::string_view to);

  // A new empty file, readable and writable, that will be `name`: an
  // unnamed file in name's directory (O_TMPFILE), or, on a host file
  // system without unnamed files, `name` itself created or truncated.
  Result<TempFile> create_temporary(std::string_view name);
  // Gives a temporary its name, after its data is flushed to disk. A
  // regular file already of that name (a left-over) is replaced; anything
  // else there, or a read-only file, is refused.
  Error link_temporary(TempFile& temp);
  // Puts a temporary in place of `to`, refused as replace refuses. An
  // unnamed one takes the name `to` at once where nothing has it yet, and
  // otherwise has its own name only between a link and the rename over
  // `to`; so a crash leaves either the old file or the whole new one, and
  // hardly ever a temporary. The temporary's file is closed.
  Error put_temporary(TempFile& temp, std::string_view to);

  // Writes a small file whole, so that a kill or a full disk never leaves
  // it short: a temporary beside the file (beside the file a symbolic link
  // names, so the link stays), flushed and renamed over it with the old
  // file's permission bits. A file with more than one name (hard links) is
  // instead overwritten in place by one write, after the temporary showed
  // that the data fits, so that every name keeps seeing it. Without
  // `follow_link` a symbolic link of that name is refused (access denied)
  // and never written through.
  Error write_whole(std::string_view path, std::span<const uint8_t> bytes, bool follow_link = true);

  // True when both names exist and reach the same host file (the same
  // device and inode): case and separator variants, links. A name that is
  // missing or unreachable is never the same file.
  bool same_file(std::string_view a, std::string_view b);

  Result<uint8_t> attributes(std::string_view path);
  // What the host says of the name, links followed (mode, identity, ...).
  Result<host::FileInfo> status(std::string_view path);
  // Whether the name itself is a symbolic link.
  bool is_link(std::string_view path);
  // Whether the name, a final link not followed, still reaches the open
  // file (the same device and inode): it was not deleted, renamed away or
  // replaced.
  bool names_file(std::string_view path, const File& file);
  // Whether others than its owner may make or replace names in the
  // directory that holds `path` (its group or others may write it): a
  // link found there under one of our names may be someone else's.
  bool directory_shared(std::string_view path);
  // What the name is on the host, following symbolic links.
  Result<FileKind> kind(std::string_view path);
  // Only the read-only bit has a host meaning (the owner's write bit).
  Error set_attributes(std::string_view path, uint8_t attributes);

  Error make_directory(std::string_view path);
  Error remove_directory(std::string_view path);

  // Find-first: the DOS names (host::Directories) matching the DOS wildcard
  // pattern, with hidden, system and directory entries only when
  // `attributes` asks for them. Devices are never listed; a host file that
  // has a device's name shows under an alias.
  Result<DirSearch> find_first(std::string_view pattern, uint8_t attributes);

  // One entry of host directory `host_dir` that a search has matched:
  // its host name and the DOS name it is listed under.
  struct Candidate {
    std::string_view host_name;
    std::string_view dos_name;
  };
  // Find-first's answer for these matches (see find_first): each looked at
  // once, afresh, those that `attributes` leaves out or that are gone
  // dropped, in name order.
  Result<DirSearch> search_of(const std::string& host_dir, std::span<const Candidate> matches, uint8_t attributes);

  Drives& drives() { return drives_; }
  host::Host& host() { return host_; }

 private:
  // Why `to` (resolved as `dst`) cannot be replaced, or none.
  Error replace_refused(std::string_view to, const HostPath& dst);
  // Whether another open description holds a write lock on the file (a
  // deny-write holder, the service's lock file): as a file held open
  // under SHARE it is neither deleted, renamed nor replaced.
  bool held_by_other(const std::string& host_path);
  bool on_read_only_drive(std::string_view path) const;
  // The read-only attribute is the owner's write bit. It is checked here,
  // not left to the host, so that DOS rules hold for every user, root
  // included.
  bool owner_can_write(const std::string& host_path);
  Result<File> open_device(Device device, Access access);
  // Gives the open unnamed file `fd` the name `host_path`.
  Error link_descriptor(int fd, const std::string& host_path);

  Drives& drives_;
  host::Host& host_;
};

// Error::none when DOS can give a new file or directory the last component
// of `path`; "Path not found" (what DOS answers) for one that no cut to 8.3
// makes a DOS name (see dos_name_form): one holding a wildcard, a blank, a
// control character, a second dot or one of " + , ; = [ ] < > | :. A long
// name is cut to 8.3 (LONGFILENAME.TXT is made as LONGFILE.TXT).
Error new_name_error(std::string_view path);

}  // namespace dos
