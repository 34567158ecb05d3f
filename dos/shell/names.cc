/*
 * Splits and joins DOS path texts, and resolves a wildcard target by laying it and the matched
 * name out in fixed 8+3 fields so that characters pair up by place.
 */
#include "dos/shell/names.h"

namespace dos::shell {
namespace {

// The 11-character template of a name with the case kept.
std::string fields_of(std::string_view name) {
  std::string out(11, ' ');
  size_t dot = name.find('.');
  auto fill = [&out](std::string_view field, size_t at, size_t width) {
    for (size_t i = 0; i < field.size() && i < width; ++i) {
      if (field[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = field[i];
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

std::string without_trailing_blanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

bool has_wildcards(std::string_view text) { return text.find_first_of("?*") != std::string_view::npos; }

PathParts split_path(std::string_view path) {
  // A separator wins over a drive colon, so D:\A\B splits after the last backslash, not after D:.
  size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) return {path.substr(0, cut + 1), path.substr(cut + 1)};
  if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
  return {std::string_view(), path};
}

std::string join_path(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '\\';
  out += name;
  return out;
}

std::string fill_wildcards(std::string_view target, std::string_view matched) {
  const std::string want = fields_of(target);
  const std::string have = fields_of(matched);
  std::string filled(11, ' ');
  // Places past the end of the matched name come out blank: *.BAK against FILE.TXT fills to FILE,
  // four blanks and BAK, trimmed to FILE.BAK.
  for (size_t i = 0; i < 11; ++i) filled[i] = want[i] == '?' ? have[i] : want[i];
  std::string base = without_trailing_blanks(filled.substr(0, 8));
  std::string ext = without_trailing_blanks(filled.substr(8));
  return ext.empty() ? base : base + "." + ext;
}

}  // namespace dos::shell
