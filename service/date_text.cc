/*
 * Formats a clock reading as zero-padded text, each field reduced modulo 100, so the year 2024
 * prints as 24.
 */
#include "service/date_text.h"

#include "dos/format.h"

namespace zymlan {

std::string date_text_of(const dos::DateTime& at) {
  return dos::format("%02d/%02d/%02d", at.month % 100, at.day % 100, at.year % 100);
}

std::string time_text_of(const dos::DateTime& at) {
  return dos::format("%02d:%02d:%02d", at.hour % 100, at.minute % 100, at.second % 100);
}

}  // namespace zymlan
