/*
 * Decides on full-screen output; any nonzero swap setting alone rules it out.
 */
#include "service/output_mode.h"

namespace zymlan {

bool full_screen_mode(const CommandLine& options, uint16_t swap_setting, bool output_is_terminal) {
  return options.full_screen && swap_setting == 0 && output_is_terminal;
}

}  // namespace zymlan
