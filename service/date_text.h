// The service's date and time texts, MM/DD/YY and HH:MM:SS.
#pragma once

#include <string>

#include "dos/clock.h"

namespace zymlan {

std::string date_text_of(const dos::DateTime& at);
std::string time_text_of(const dos::DateTime& at);

}  // namespace zymlan
