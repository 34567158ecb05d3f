#include "dos/shell/command_line.h"

namespace dos::shell {
namespace {

bool is_word_end(char c) { return is_blank(c) || c == ';' || c == ',' || c == '='; }
bool ends_name(char c) { return is_blank(c) || c == '<' || c == '>' || c == '|'; }

}  // namespace

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim(std::string_view text) {
  text = skip_blanks(text);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::optional<std::vector<SimpleCommand>> parse_pipeline(std::string_view line) {
  std::vector<SimpleCommand> out(1);
  bool quoted = false;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>' && c != '|')) {
      out.back().text += c;
      out.back().whole += c;
      ++i;
      continue;
    }
    if (c == '|') {
      if (trim(out.back().text).empty()) return std::nullopt;
      out.emplace_back();
      ++i;
      continue;
    }
    const bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
    const size_t from = i;
    i += append ? 2 : 1;
    while (i < line.size() && is_blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !ends_name(line[i])) ++i;
    out.back().whole += line.substr(from, i - from);
    std::string name(line.substr(start, i - start));
    if (name.empty()) return std::nullopt;
    Redirection& r = out.back().redirection;
    if (c == '<') {
      r.input = std::move(name);
    } else {
      r.output = std::move(name);
      r.append = append;
    }
  }
  if (out.size() > 1 && trim(out.back().text).empty()) return std::nullopt;
  return out;
}

CommandWords split_command(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_word_end(text[i])) ++i;
  size_t start = i;
  while (i < text.size() && !is_word_end(text[i])) ++i;
  return {std::string(text.substr(start, i - start)), start, text.substr(i)};
}

}  // namespace dos::shell
