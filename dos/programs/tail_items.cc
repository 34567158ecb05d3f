#include "dos/programs/tail_items.h"

namespace dos::programs {
namespace {

bool separates(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; }

}  // namespace

std::vector<TailItem> split_tail(std::string_view tail) {
  std::vector<TailItem> items;
  size_t i = 0;
  while (i < tail.size()) {
    if (separates(tail[i])) {
      ++i;
      continue;
    }
    TailItem item;
    if (tail[i] == '"') {
      item.kind = TailItem::Kind::quoted;
      item.closed = false;
      for (++i; i < tail.size(); ++i) {
        if (tail[i] != '"') {
          item.text += tail[i];
        } else if (i + 1 < tail.size() && tail[i + 1] == '"') {
          item.text += '"';
          ++i;
        } else {
          item.closed = true;
          ++i;
          break;
        }
      }
    } else {
      item.kind = tail[i] == '/' ? TailItem::Kind::switch_ : TailItem::Kind::word;
      item.text += tail[i++];
      while (i < tail.size() && !separates(tail[i]) && tail[i] != '/' && tail[i] != '"') item.text += tail[i++];
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool asks_for_help(const std::vector<TailItem>& items) {
  for (const TailItem& item : items) {
    if (item.kind == TailItem::Kind::switch_ && item.text == "/?") return true;
  }
  return false;
}

}  // namespace dos::programs
