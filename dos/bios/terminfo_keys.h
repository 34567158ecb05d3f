// The key sequences of the terminal in use, read from its terminfo entry.
#pragma once

#include <string>
#include <vector>

#include "dos/bios/key_decoder.h"

namespace dos::bios {

// The terminal description's sequences for the special keys (kf1..kf10, the
// cursor keys, khome, kend, kich1, kdch1, kpp, knp, kbs) followed by
// fallback_sequences(). `term` is the terminal type; empty means the TERM of
// the environment. An unknown type gives the fallback sequences alone.
std::vector<KeySequence> terminal_sequences(const std::string& term = {});

}  // namespace dos::bios
