/*
 * Converts names between the host's UTF-8 and code page 437, and derives the DOS name a host name
 * can show under. A name that fits 8.3, survives the conversion both ways and names no device
 * keeps itself in upper case; any other gets an alias built from a few of its characters and a
 * hash. Nothing here keeps state or looks at a directory, so equal inputs give equal names, and
 * callers settle clashes by raising the round.
 */
#include "dos/host/dos_names.h"

#include <algorithm>
#include <array>

#include "dos/cp437.h"
#include "dos/cp437_case.h"
#include "dos/devices.h"
#include "dos/names.h"

namespace dos::host {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint64_t kAliasValues = 36ULL * 36 * 36 * 36 * 36;  // five digits
constexpr size_t kPrefixLength = 2;
constexpr size_t kExtensionLength = 3;

// Up to `count` characters of `field` that an alias may hold, upper-cased.
std::string alias_part(std::string_view field, size_t count) {
  std::string out;
  for (char c : field) {
    if (out.size() == count) break;
    // Dropping "~" here leaves the one alias_of adds as the only one in an alias.
    if (c == '~' || !is_dos_name_char(c)) continue;
    out += static_cast<char>(cp437_upper(static_cast<uint8_t>(c)));
  }
  return out;
}

}  // namespace

std::string decoded_name(std::string_view host_name) {
  std::string out;
  Utf8Decoder decoder;
  decoder.feed(host_name, out);
  decoder.finish(out);
  return out;
}

uint64_t fnv1a(std::string_view bytes, uint64_t hash) {
  for (char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string host_spelling(std::string_view dos_name) {
  std::string out;
  out.reserve(dos_name.size());
  for (char c : dos_name) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      append_utf8(cp437_glyph(b), out);
    }
  }
  return out;
}

std::optional<std::string> own_dos_name(std::string_view host_name) {
  if (host_name == "." || host_name == "..") return std::string(host_name);
  // Eight characters, a dot and three more make 12, each at most four bytes in UTF-8.
  if (host_name.size() > 12 * 4) return std::nullopt;  // too long in any code
  const bool ascii = std::all_of(host_name.begin(), host_name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  // ASCII is its own code page 437; anything else must come back byte for
  // byte, so that broken UTF-8, '?' for a missing character and look-alikes
  // all fail.
  std::string name = ascii ? std::string(host_name) : decoded_name(host_name);
  if (!is_valid_83_name(name) || (!ascii && host_spelling(name) != host_name)) return std::nullopt;
  // A host file called "con" gets no own name, so it can't be mistaken for the device.
  if (device_named(name) != Device::none) return std::nullopt;
  for (char& c : name) c = static_cast<char>(cp437_upper(static_cast<uint8_t>(c)));
  return name;
}

std::string alias_of(std::string_view host_name, uint32_t round) {
  const std::string name = decoded_name(host_name);
  std::string_view rest(name);
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);  // .profile has no extension
  const size_t dot = rest.rfind('.');
  std::string_view base = dot == std::string_view::npos || dot == 0 ? rest : rest.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos || dot == 0 ? std::string_view() : rest.substr(dot + 1);

  // Hashes the raw bytes, not the decoded name, so names that decode alike still hash different
  // input.
  uint64_t hash = fnv1a(host_name);
  if (round > 0) {
    // Low byte first by shifts, so a round gives the same alias on every machine.
    const std::array<char, 4> bytes{static_cast<char>(round & 0xFF), static_cast<char>((round >> 8) & 0xFF),
                                    static_cast<char>((round >> 16) & 0xFF), static_cast<char>(round >> 24)};
    hash = fnv1a(std::string_view(bytes.data(), bytes.size()), hash);
  }
  uint64_t value = hash % kAliasValues;
  std::array<char, 5> digits{};
  // Filled from the last digit with leading zeros kept: 37 gives "00011".
  for (size_t i = digits.size(); i-- > 0;) {
    digits[i] = kDigits[value % 36];
    value /= 36;
  }

  // At most 2 + 1 + 5 = 8 characters; "archive.tar.gz" gives "AR~", five digits and ".GZ".
  std::string out = alias_part(base, kPrefixLength);
  out += '~';
  out.append(digits.data(), digits.size());
  if (std::string extension = alias_part(ext, kExtensionLength); !extension.empty()) {
    out += '.';
    out += extension;
  }
  return out;
}

}  // namespace dos::host
