// How one host name looks to DOS by itself: the 8.3 name it has of its own
// in code page 437, and the aliases it may take when it has none. Boards
// keep the names they were shown in their own records, so this scheme must
// never change (README: "How host names appear to DOS").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos::host {

// The host name's own DOS name: its UTF-8 decoded into code page 437 and
// upper-cased by code page 437's case (café.txt is CAFÉ.TXT, É being 90h),
// when that is a valid 8.3 name that is no device's and the host name is
// exactly that name's UTF-8 spelling in some case (so invalid UTF-8, and a
// character that code page 437 lacks or holds only as a look-alike, give
// none). "." and ".." are their own names.
std::optional<std::string> own_dos_name(std::string_view host_name);

// The alias of round `round` (0 is the first; a later one is taken only when
// the earlier ones are taken in the directory): up to two leading characters
// of the name's base, "~", five base-36 digits of the FNV-1a hash of the
// host name's bytes (with the round's number after them from round 1 on),
// and up to three leading characters of the extension (what follows the last
// dot that is not the first character). Characters DOS cannot hold are left
// out; letters are in code page 437's upper case.
std::string alias_of(std::string_view host_name, uint32_t round);

// FNV-1a, 64 bits: offset basis cbf29ce484222325h, prime 100000001b3h.
uint64_t fnv1a(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ULL);

// A host name's UTF-8 in code page 437, '?' for what has no byte there.
std::string decoded_name(std::string_view host_name);

// The host spelling (UTF-8) of a name in code page 437, case as given:
// ASCII as it is, the upper half by its glyphs.
std::string host_spelling(std::string_view dos_name);

}  // namespace dos::host
