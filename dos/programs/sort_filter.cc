#include "dos/programs/sort_filter.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "dos/country_info.h"
#include "dos/programs/tail_items.h"
#include "dos/shell/output.h"

namespace dos::programs {
namespace {

constexpr const char* kHelp =
    "Sorts input and writes results to the screen, a file, or another device.\n"
    "\n"
    "SORT [/R] [/+n] < [drive1:][path1]filename1 [> [drive2:][path2]filename2]\n"
    "[command |] SORT [/R] [/+n] [> [drive2:][path2]filename2]\n"
    "\n"
    "  /R                         Reverses the sort order; that is, sorts Z to A,\n"
    "                             then 9 to 0.\n"
    "  /+n                        Sorts the file according to characters in\n"
    "                             column n.\n"
    "  [drive1:][path1]filename1  Specifies a file to be sorted.\n"
    "  [drive2:][path2]filename2  Specifies a file where the sorted input is to be\n"
    "                             stored.\n"
    "  command                    Specifies a command whose output is to be sorted.\n";

constexpr int kOk = 0;
constexpr int kError = 1;
constexpr unsigned long kMaxColumn = 65535;
// What a line that ends before the sort column weighs as.
constexpr size_t kBlankKeyLength = 256;
constexpr size_t kFlushSize = 65536;

struct SortRequest {
  bool reverse = false;
  size_t column = 1;
};

// The message for a command tail SORT cannot take, or nothing.
std::optional<const char*> parse(const std::vector<TailItem>& items, SortRequest& request) {
  for (const TailItem& item : items) {
    if (item.kind != TailItem::Kind::switch_) return "Too many parameters";
    const std::string_view text = item.text;
    if (text.size() == 2 && (text[1] == 'r' || text[1] == 'R')) {
      request.reverse = true;
    } else if (text.size() >= 2 && text[1] == '+') {
      const std::string_view digits = text.substr(2);
      unsigned long column = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), column);
      if (digits.empty() || end != digits.data() + digits.size()) return "Parameter format not correct";
      if (error == std::errc::result_out_of_range || column < 1 || column > kMaxColumn)
        return "Parameter value not in allowed range";
      request.column = column;
    } else {
      return "Invalid switch";
    }
  }
  return std::nullopt;
}

// Negative, zero or positive as `a` weighs less than, as much as or more
// than `b`; on equal weights the shorter key is the lighter.
int compare_keys(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int wa = collating_weight(static_cast<uint8_t>(a[i]));
    const int wb = collating_weight(static_cast<uint8_t>(b[i]));
    if (wa != wb) return wa - wb;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

void sort_lines(std::vector<std::string>& lines, size_t column, bool reverse) {
  static const std::string blanks(kBlankKeyLength, ' ');
  const size_t skip = column - 1;
  auto key = [&](const std::string& line) -> std::string_view {
    return line.size() > skip ? std::string_view(line).substr(skip) : std::string_view(blanks);
  };
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const std::string& a, const std::string& b) { return compare_keys(key(a), key(b)) < 0; });
  if (reverse) std::reverse(lines.begin(), lines.end());
}

int run_sort(Machine& machine, std::string_view tail, Streams& io) {
  host::Host& host = machine.host();
  const std::vector<TailItem> items = split_tail(tail);
  if (asks_for_help(items)) {
    shell::write_text(host, io.output, kHelp);
    return kOk;
  }
  SortRequest request;
  if (std::optional<const char*> fault = parse(items, request)) {
    shell::print(host, io.error, "SORT: %s\n", *fault);
    return kError;
  }
  std::vector<std::string> lines;
  while (std::optional<TextLine> line = io.input.next_line(std::string::npos)) lines.push_back(std::move(line->text));
  sort_lines(lines, request.column, request.reverse);

  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
    if (out.size() >= kFlushSize) {
      shell::write_bytes(host, io.output, out);
      out.clear();
    }
  }
  shell::write_bytes(host, io.output, out);
  return kOk;
}

}  // namespace dos::programs
