// The exam table: which lister shows the contents of an archive, by its
// extension, and the configuration lines that define it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zymlan {

constexpr size_t kExamTableRows = 64;
constexpr size_t kConfigExamRows = 63;  // rows a configuration file may fill
constexpr size_t kExtensionLength = 3;
constexpr size_t kExamCommandLength = 127;

struct ExamEntry {
  std::string extension;  // 0..3 characters; '*' first matches everything
  std::string command;    // 0..127 characters
};

std::vector<ExamEntry> builtin_exam_rows();

// One configuration line, after comments and blanks are dealt with.
struct ConfigLine {
  enum class Kind { ignored, exam, swap };
  Kind kind = Kind::ignored;
  std::string keyword_on;  // the line from its keyword on (for messages)
  ExamEntry entry;         // exam: extension and command
  std::string rest;        // swap: the text after the keyword
};

ConfigLine parse_config_line(std::string_view line);

// Index of the first row whose extension occurs in the last five characters
// of the (upper-case) function string. Matching upper-cases the rows'
// extensions in place.
std::optional<size_t> find_exam_entry(std::vector<ExamEntry>& table, std::string_view function_string);

}  // namespace zymlan
