#include "dos/shell/prompt.h"

#include "dos/shell/clock_text.h"
#include "dos/shell/output.h"

namespace dos::shell {

std::string expand_prompt(std::string_view spec, const PromptFacts& facts) {
  std::string out;
  for (size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] != '$') {
      out += spec[i];
      continue;
    }
    if (++i == spec.size()) break;
    switch (spec[i] | 0x20) {
      case 'p': out += facts.path; break;
      case 'g': out += '>'; break;
      case 'l': out += '<'; break;
      case 'b': out += '|'; break;
      case 'q': out += '='; break;
      case 't': out += time_shown(facts.now, false); break;
      case 'd': out += date_shown(facts.now); break;
      case 'v': out += message::version; break;
      case 'n': out += facts.drive; break;
      case 'h': out += '\b'; break;
      case 'e': out += '\x1b'; break;
      default:
        if (spec[i] == '$') out += '$';
        if (spec[i] == '_') out += '\n';
        break;
    }
  }
  return out;
}

}  // namespace dos::shell
