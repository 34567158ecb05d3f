#include "dos/names.h"

#include <algorithm>
#include <array>

#include "dos/cp437_case.h"

namespace dos {
namespace {

// The characters names may hold, by byte. FFh is a blank that shows as
// none.
constexpr std::array<bool, 256> kNameChars = [] {
  std::array<bool, 256> out{};
  for (int c = 0x21; c < 0xFF; ++c) out[static_cast<size_t>(c)] = c != 0x7F;
  for (char c : std::string_view("\"*+,./:;<=>?[\\]|")) out[static_cast<unsigned char>(c)] = false;
  return out;
}();

bool is_name_char(unsigned char c) { return kNameChars[c]; }

bool all_name_chars(std::string_view field) {
  return std::all_of(field.begin(), field.end(), [](char c) { return is_name_char(static_cast<unsigned char>(c)); });
}

}  // namespace

bool is_dos_name_char(char c) { return is_name_char(static_cast<unsigned char>(c)); }

char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string dos_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = dos_upper(c);
  return out;
}

bool dos_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  }
  return true;
}

bool is_new_name_refused(std::string_view path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);  // MD NEW\ makes NEW
  const size_t cut = path.find_last_of("\\/");
  std::string_view name = cut != std::string_view::npos ? path.substr(cut + 1) : path;
  if (cut == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  if (name == "." || name == "..") return true;
  return !dos_name_form(name).has_value();
}

std::optional<std::string> dos_name_form(std::string_view name) {
  if (name == "." || name == "..") return std::string(name);
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);  // "FILE." is FILE
  const size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || !all_name_chars(base) || !all_name_chars(ext)) return std::nullopt;
  if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "FILE.." and the like
  std::string out(base.substr(0, 8));
  if (!ext.empty()) {
    out += '.';
    out += ext.substr(0, 3);
  }
  return out;
}

std::optional<std::string> dos_name_key(std::string_view name) {
  std::optional<std::string> form = dos_name_form(name);
  if (form) *form = cp437_upper(*form);
  return form;
}

bool is_valid_83_name(std::string_view name) {
  if (name == "." || name == "..") return true;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return all_name_chars(base) && all_name_chars(ext);
}

std::string name_template(std::string_view name) {
  std::string out(11, ' ');
  name_template(name, out.data());
  return out;
}

void name_template(std::string_view name, char* out) {
  std::fill(out, out + 11, ' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), out);
    return;
  }
  size_t dot = name.find('.');
  auto fill = [out](std::string_view field, size_t at, size_t width) {
    for (size_t i = 0; i < field.size() && i < width; ++i) {
      if (field[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = static_cast<char>(cp437_upper(static_cast<uint8_t>(field[i])));
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
}

bool template_matches(std::string_view pattern_template, std::string_view name_tmpl) {
  for (size_t i = 0; i < 11; ++i) {
    if (pattern_template[i] != '?' && pattern_template[i] != name_tmpl[i]) return false;
  }
  return true;
}

}  // namespace dos
