// The real service as a background process, and its requests put in place
// as a board puts them.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/run.h"

namespace test {

// Starts the service of `options` in the background, its output going to
// `out_path` and `err_path`, and waits until it shows "Waiting for files",
// when it polls its request directory; null (and the program ended) when it
// never gets there.
std::unique_ptr<Child> start_service(const RunOptions& options, const std::string& out_path,
                                     const std::string& err_path);

// A request of line `line` ("05") put in place whole: written as LANnn.TMP
// in `request_dir`, then renamed to LANnn.REQ, so the service never reads
// a part of it. False when the rename failed.
bool put_request(const std::string& request_dir, const std::string& line, const std::string& content);

// A request written as a board on a share writes it: the file created
// empty, then `content` written and the file closed `between` later.
void write_in_two_steps(const std::string& path, const std::string& content, std::chrono::milliseconds between);

}  // namespace test
