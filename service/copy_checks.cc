// What a COPY refuses before it writes anything: an origin that is a
// directory, and destinations whose replacement would destroy a file or
// could not be done: a device, a name DOS cannot hold.
#include "service/service.h"

namespace zymlan {

CopyResult CopyResult::of(dos::Error error) {
  const dos::Error runtime = dos::runtime_errno(error);
  return {dos::number(runtime), dos::error_text(runtime)};
}

CopyResult Service::origin_refused(const std::string& origin, dos::Error error) {
  dos::Result<uint8_t> attributes = machine_.files().attributes(origin);
  if (error == dos::Error::access_denied && attributes.ok() && (*attributes & dos::attr::directory) != 0)
    return {dos::number(error), "Origin is a directory"};
  return CopyResult::of(error);
}

CopyResult Service::check_destination(const std::string& origin, const std::string& temporary,
                                      const std::string& destination) {
  dos::FileSystem& files = machine_.files();
  const int refused = dos::number(dos::Error::access_denied);
  // A copy onto the origin itself (under the same or another name) is made
  // whole into the temporary before it replaces the origin: nothing is lost.
  // Creating the temporary empties it: it must be neither of the two.
  if (files.same_file(origin, temporary) || files.same_file(destination, temporary))
    return {refused, "Origin or destination has the name of the copy's temporary"};
  // Copied onto a device, the copy's temporary would be that device too.
  if (dos::device_named(destination) != dos::Device::none) return {refused, "Destination is a device"};
  dos::Result<uint8_t> attributes = files.attributes(destination);
  // A new destination needs a name DOS can hold; the temporary's name could
  // be one while the destination's is not.
  if (dos::Error e = dos::new_name_error(destination); e != dos::Error::none && !attributes.ok())
    return CopyResult::of(e);
  // A directory or a read-only file is never replaced; refused before the
  // copy rather than after it.
  if (attributes.ok() && (*attributes & dos::attr::directory) != 0) return {refused, "Destination is a directory"};
  if (attributes.ok() && (*attributes & dos::attr::read_only) != 0) return CopyResult::of(dos::Error::access_denied);
  // A device, FIFO or socket is never replaced by a plain file; nor is
  // anything but a writable plain file under the temporary's name.
  if (dos::Result<dos::FileKind> kind = files.kind(destination); kind.ok() && *kind == dos::FileKind::other)
    return CopyResult::of(dos::Error::access_denied);
  if (dos::Result<dos::FileKind> kind = files.kind(temporary); kind.ok()) {
    dos::Result<uint8_t> bits = files.attributes(temporary);
    if (*kind != dos::FileKind::regular || (bits.ok() && (*bits & dos::attr::read_only) != 0))
      return CopyResult::of(dos::Error::access_denied);
  }
  return {};
}

}  // namespace zymlan
