// DIR's switches as DOS 5 has them: /W wide, /P a pause at each screenful,
// /B bare names, /S subdirectories too, /L lower case, /A[[:]attributes]
// (D H S R A, '-' for "not"; /A alone shows every entry), /O[[:]order]
// (N name, E extension, D date and time, S size, G directories first; '-'
// reverses a key; /O alone is /OGN). "/-W" and the like turn a switch off,
// for DIRCMD's defaults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/file_system.h"

namespace dos::shell {

struct DirOptions {
  bool wide = false;
  bool pause = false;
  bool bare = false;
  bool subdirectories = false;
  bool lower = false;
  // Without /A, hidden and system entries are left out.
  bool any_attributes = false;
  uint8_t attributes_set = 0;    // each must be set
  uint8_t attributes_clear = 0;  // each must be clear
  std::string order;             // keys in upper case, '-' before a reversed one
};

// Applies one argument made of switches ("/W/P", "/O-D", "/A:H"). On an
// unknown switch or letter, the result is the message to show.
std::string apply_dir_switches(std::string_view text, DirOptions& options);

// Whether an entry with these attributes is listed.
bool dir_shows(const DirOptions& options, uint8_t attributes);

// Puts entries (in name order) into the order /O asks for.
void sort_dir_entries(std::vector<FindRecord>& entries, std::string_view order);

}  // namespace dos::shell
