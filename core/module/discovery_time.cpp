/*
 * Turns NT's hex text into milliseconds and updates the caller's known time when an answered
 * request shows a usable value.
 */
#include "module/discovery_time.h"

#include <charconv>

#include "catalog/order.h"

namespace {

// NT's range, in tenths of a second.
constexpr unsigned long nt_min = 0x1;
constexpr unsigned long nt_max = 0xFC;

} // namespace

long discovery_time_of(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  unsigned long value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  // Empty text, trailing characters and values out of range all give -1; "19" is 25 tenths, so
  // 2500 ms.
  if (error != std::errc{} || stop != end || value < nt_min || value > nt_max) return -1;
  return static_cast<long>(value) * 100;
}

bool note_discovery_time(const Request& request, const Answer& answer, long& known_ms) {
  if (command_letters(request.letters) != "NT" || answer.status != AnswerStatus::ok) return false;
  // A parameter means NT was set, so the value is the one sent; a read has it in the answer.
  const long ms = discovery_time_of(request.parameter.empty() ? answer.value : request.parameter);
  if (ms < 0) return false;
  known_ms = ms;
  return true;
}
