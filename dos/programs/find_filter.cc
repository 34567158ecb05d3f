#include "dos/programs/find_filter.h"

#include <optional>
#include <string>
#include <vector>

#include "dos/country_info.h"
#include "dos/format.h"
#include "dos/programs/tail_items.h"
#include "dos/shell/output.h"

namespace dos::programs {
namespace {

constexpr const char* kHelp =
    "Searches for a text string in a file or files.\n"
    "\n"
    "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]\n"
    "\n"
    "  /V        Displays all lines NOT containing the specified string.\n"
    "  /C        Displays only the count of lines containing the string.\n"
    "  /N        Displays line numbers with the displayed lines.\n"
    "  /I        Ignores the case of characters when searching for the string.\n"
    "  \"string\"  Specifies the text string to find.\n"
    "  [drive:][path]filename\n"
    "            Specifies a file or files to search.\n"
    "\n"
    "If a pathname is not specified, FIND searches the text typed at the prompt\n"
    "or piped from another command.\n";

// Longer lines are searched in pieces of this length, so that a file with
// no line ends never has to fit in memory whole.
constexpr size_t kLineLimit = 65536;
// Output is written in pieces of about this size.
constexpr size_t kFlushSize = 65536;

struct FindRequest {
  bool invert = false;   // /V
  bool count = false;    // /C
  bool numbers = false;  // /N
  bool ignore_case = false;  // /I
  std::string text;
  std::vector<std::string> files;
};

// A refused command tail: the message, and whether "FIND: " goes before it
// (only while no file name came before the fault, as DOS's FIND does it).
struct TailFault {
  const char* message;
  bool prefixed;
};

// The flag a switch sets, or null for one FIND does not know.
bool* switch_flag(FindRequest& request, std::string_view text) {
  if (text.size() != 2) return nullptr;
  switch (text[1]) {
    case 'v': case 'V': return &request.invert;
    case 'c': case 'C': return &request.count;
    case 'n': case 'N': return &request.numbers;
    case 'i': case 'I': return &request.ignore_case;
    default: return nullptr;
  }
}

// The switches are read first, wherever they stand; then the string, which
// must come first of the rest and in quotes, and the file names.
std::optional<TailFault> parse(const std::vector<TailItem>& items, FindRequest& request) {
  using Kind = TailItem::Kind;
  if (items.empty()) return TailFault{"Required parameter missing", true};
  for (const TailItem& item : items) {
    if (item.kind != Kind::switch_) continue;
    bool* flag = switch_flag(request, item.text);
    if (!flag) return TailFault{"Invalid switch", true};
    *flag = true;
  }
  bool have_text = false;
  for (const TailItem& item : items) {
    const bool prefixed = request.files.empty();
    if (item.kind == Kind::switch_) continue;
    if (item.kind == Kind::quoted) {
      if (have_text) return TailFault{"Invalid parameter", prefixed};
      if (!item.closed) return TailFault{"Parameter format not correct", prefixed};
      request.text = item.text;
      have_text = true;
    } else if (!have_text) {
      return TailFault{"Parameter format not correct", prefixed};
    } else {
      request.files.push_back(item.text);
    }
  }
  if (!have_text) return TailFault{"Required parameter missing", true};
  return std::nullopt;
}

class Finder {
 public:
  Finder(const FindRequest& request, host::Host& host, int output)
      : request_(request),
        host_(host),
        output_(output),
        text_(request.ignore_case ? country_upper(request.text) : request.text) {}
  ~Finder() { flush(); }
  Finder(const Finder&) = delete;
  Finder& operator=(const Finder&) = delete;

  // Shows the lines of one text (or counts them); false when a read error
  // ended it early.
  bool search(TextInput& input, const std::optional<std::string>& name) {
    if (name) {
      out_ += "\r\n---------- " + *name;
      if (!request_.count) out_ += "\r\n";
    }
    unsigned long number = 0;
    unsigned long selected = 0;
    while (std::optional<TextLine> line = input.next_line(kLineLimit)) {
      ++number;
      if (holds(line->text) == request_.invert) continue;
      ++selected;
      if (request_.count) continue;
      if (request_.numbers) out_ += dos::format("[%lu]", number);
      out_ += line->text;
      out_ += "\r\n";
      if (out_.size() >= kFlushSize) flush();
    }
    if (input.error() != Error::none) return false;
    if (request_.count) out_ += dos::format("%s%lu\r\n", name ? ": " : "", selected);
    any_selected_ = any_selected_ || selected > 0;
    return true;
  }

  bool any_selected() const { return any_selected_; }

  void flush() {
    shell::write_bytes(host_, output_, out_);
    out_.clear();
  }

 private:
  // An empty string is in no line, so that /V "" shows every line.
  bool holds(std::string_view line) const {
    if (text_.empty()) return false;
    if (!request_.ignore_case) return line.find(text_) != std::string_view::npos;
    return country_upper(line).find(text_) != std::string::npos;
  }

  const FindRequest& request_;
  host::Host& host_;
  int output_;
  std::string text_;
  std::string out_;
  bool any_selected_ = false;
};

}  // namespace

int run_find(Machine& machine, std::string_view tail, Streams& io) {
  host::Host& host = machine.host();
  const std::vector<TailItem> items = split_tail(tail);
  if (asks_for_help(items)) {
    shell::write_text(host, io.output, kHelp);
    return find_result::found;
  }
  FindRequest request;
  if (std::optional<TailFault> fault = parse(items, request)) {
    shell::print(host, io.error, "%s%s\n", fault->prefixed ? "FIND: " : "", fault->message);
    return find_result::error;
  }

  Finder finder(request, host, io.output);
  if (request.files.empty()) {
    // No errors are told for standard input, as DOS's FIND does it.
    finder.search(io.input, std::nullopt);
    return finder.any_selected() ? find_result::found : find_result::not_found;
  }
  bool failed = false;
  for (const std::string& file : request.files) {
    const std::string name = country_upper(file);
    OpenMode mode;
    mode.regular_only = true;
    Result<File> opened = machine.files().open(file, mode);
    if (!opened.ok()) {
      finder.flush();
      const char* why = opened.error() == Error::access_denied ? "Access denied" : "File not found";
      shell::print(host, io.error, "%s - %s\n", why, name.c_str());
      failed = true;
      continue;
    }
    TextInput input(std::move(*opened), false);
    if (!finder.search(input, name)) {
      finder.flush();
      shell::print(host, io.error, "Read fault - %s\n", name.c_str());
      failed = true;
    }
  }
  if (failed) return find_result::error;
  return finder.any_selected() ? find_result::found : find_result::not_found;
}

}  // namespace dos::programs
