/*
 * Replaces known host paths in a stream of output with their DOS names, even when a path is split
 * between two pieces. Each feed puts the held tail of the last piece before the new bytes and
 * scans them together. Whatever could still grow into a listed path is held back again, so finish
 * must be called last to release it.
 */
#include "dos/shell/path_rewriter.h"

#include <algorithm>
#include <cstdint>

#include "dos/cp437.h"

namespace dos::shell {
namespace {

// A byte that may stand in a path before the place where a host path
// starts: then it is part of another path, not the start of one of ours.
bool continues_a_path(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' ||
         c == '.' || c == '_' || c == '-' || c == '~';
}

std::string utf8_of_cp437(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      append_utf8(cp437_glyph(byte), out);
    }
  }
  return out;
}

}  // namespace

PathRewriter::PathRewriter(std::vector<PathArgument> paths) {
  for (PathArgument& p : paths) {
    // An entry of just "/" would match at nearly every path, so it is left out along with relative
    // ones.
    if (p.host.size() < 2 || p.host.front() != '/') continue;
    paths_.push_back({std::move(p.host), utf8_of_cp437(p.dos)});
  }
  // Longest first, so that /a/bc is tried before /a/b and the shorter path cannot cut the longer
  // one short.
  std::stable_sort(paths_.begin(), paths_.end(),
                   [](const PathArgument& a, const PathArgument& b) { return a.host.size() > b.host.size(); });
}

void PathRewriter::feed(std::string_view bytes, std::string& out) {
  if (paths_.empty()) {
    out.append(bytes);
    return;
  }
  std::string data = std::move(held_);
  held_.clear();
  data.append(bytes);
  scan(data, false, out);
}

void PathRewriter::finish(std::string& out) {
  std::string data = std::move(held_);
  held_.clear();
  // No more bytes can come, so an incomplete path is no longer waited for and goes out as it
  // stands.
  scan(data, true, out);
}

void PathRewriter::scan(const std::string& data, bool at_end, std::string& out) {
  size_t emitted = 0;  // data before this is in `out`
  size_t at = 0;
  size_t hold_from = data.size();
  while (at < data.size()) {
    // At the start of the data the preceding byte is the last one that left the previous scan.
    const char previous = at == 0 ? before_ : data[at - 1];
    if (data[at] != '/' || continues_a_path(previous)) {
      ++at;
      continue;
    }
    const std::string_view rest = std::string_view(data).substr(at);
    const PathArgument* match = nullptr;
    bool undecided = false;
    for (const PathArgument& p : paths_) {
      if (rest.size() >= p.host.size()) {
        if (rest.substr(0, p.host.size()) == p.host) {
          match = &p;
          break;
        }
      } else if (!at_end && std::string_view(p.host).substr(0, rest.size()) == rest) {
        // A longer path may still come: wait for more before choosing.
        undecided = true;
        break;
      }
    }
    if (undecided) {
      hold_from = at;
      break;
    }
    if (!match) {
      ++at;
      continue;
    }
    out.append(data, emitted, at - emitted);
    out += match->dos;
    at += match->host.size();
    emitted = at;
  }
  out.append(data, emitted, hold_from - emitted);
  // This is the input byte before the held text, not the replaced output; when nothing was
  // released, the older value still applies.
  if (hold_from > 0) before_ = data[hold_from - 1];
  held_ = data.substr(hold_from);
}

}  // namespace dos::shell
