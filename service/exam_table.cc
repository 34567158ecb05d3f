/*
 * Turns configuration lines into exam rows or swap text, and picks the row whose command serves a
 * request. A line stays ignored unless its first word, after leading blanks, begins with one of
 * the two keywords. The search takes the rows in table order, so the first match wins and a row
 * starting with '*' hides those after it.
 */
#include "service/exam_table.h"

#include "dos/drives.h"

namespace zymlan {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool keyword_is(std::string_view text, std::string_view keyword) {
  // Only the first four characters are compared, so "examine" is taken as "exam".
  return text.size() >= 4 && dos::dos_iequal(text.substr(0, 4), keyword);
}

}  // namespace

std::vector<ExamEntry> builtin_exam_rows() {
  return {{"ZIP", "pkzip -v"}, {"LZH", "lha l"}, {"ARJ", "arj l"}, {"ARC", "arc v"}, {"AR7", "arc v"}};
}

ConfigLine parse_config_line(std::string_view line) {
  ConfigLine out;
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  line.remove_prefix(i);
  if (line.empty() || line[0] == ';' || line[0] == '%' || line[0] == '*') return out;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || is_blank(line.back())))
    line.remove_suffix(1);
  out.keyword_on = std::string(line);

  const bool exam = keyword_is(line, "exam");
  const bool swap = keyword_is(line, "swap");
  if (!exam && !swap) return out;
  size_t at = 0;
  while (at < line.size() && !is_blank(line[at])) ++at;  // the keyword word
  while (at < line.size() && is_blank(line[at])) ++at;
  if (swap) {
    out.kind = ConfigLine::Kind::swap;
    out.rest = std::string(line.substr(at));
    return out;
  }
  out.kind = ConfigLine::Kind::exam;
  // The dot is optional, and characters past the third are dropped: "exam .jpeg view" gives the
  // extension "jpe" and the command "view".
  if (at < line.size() && line[at] == '.') ++at;
  size_t start = at;
  while (at < line.size() && at - start < kExtensionLength && !is_blank(line[at])) ++at;
  out.entry.extension = std::string(line.substr(start, at - start));
  while (at < line.size() && !is_blank(line[at])) ++at;  // the rest of that word
  while (at < line.size() && is_blank(line[at])) ++at;
  out.entry.command = std::string(line.substr(at));
  return out;
}

std::optional<size_t> find_exam_entry(std::vector<ExamEntry>& table, std::string_view function_string) {
  // A string shorter than five characters is searched whole, since the subtraction would wrap and
  // substr would throw. "EXAM D:\A.ZIP" leaves "A.ZIP".
  std::string_view window = function_string.size() < 5 ? function_string
                                                        : function_string.substr(function_string.size() - 5);
  for (size_t row = 0; row < table.size(); ++row) {
    std::string& ext = table[row].extension;
    if (!ext.empty() && ext[0] == '*') return row;
    ext = dos::dos_upper(ext);
    if (window.find(ext) != std::string_view::npos) return row;
  }
  return std::nullopt;
}

}  // namespace zymlan
