// A host program's output given back in DOS terms: each host path that the
// machine made of one of its DOS path arguments is written as that argument
// again, so that an answer never shows the host's directories.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/command_tail.h"

namespace dos::shell {

class PathRewriter {
 public:
  // `paths` as path_arguments gives them, the DOS side in code page 437;
  // the root alone is never rewritten (it stands in every path).
  explicit PathRewriter(std::vector<PathArgument> paths);

  // Appends `bytes` (the host's text, UTF-8) to `out` with the host paths
  // rewritten, the DOS arguments in UTF-8. What could still be the start of
  // a path is held until the next piece: a path split between two reads
  // comes out as if it had come in one.
  void feed(std::string_view bytes, std::string& out);
  // The end of the stream: what is held, rewritten where a whole path is.
  void finish(std::string& out);

 private:
  // Rewrites `data` into `out`, holding back from a place where a path may
  // start until more comes (unless `at_end`).
  void scan(const std::string& data, bool at_end, std::string& out);

  std::vector<PathArgument> paths_;  // the longest host path first
  std::string held_;
  char before_ = ' ';  // the byte before what is held
};

}  // namespace dos::shell
