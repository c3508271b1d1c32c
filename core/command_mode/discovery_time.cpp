/*
 * Keeps one discovery time for the whole process, replaced only when an NT order and its answer
 * yield a valid hex value.
 */
#include "discovery_time.h"

#include <charconv>

#include "order_kind.h"

namespace {

// NT's range, in tenths of a second.
constexpr unsigned long nt_min = 0x1;
constexpr unsigned long nt_max = 0xFC;

// Only the writer uses it.
long known_ms = default_discovery_time_ms;

bool parse_nt(std::string_view text, unsigned long& value) {
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  // The whole text must be hex: "ERROR" starts with the digit E, in range by itself, and only the
  // end check rejects it.
  return error == std::errc{} && stop == end && value >= nt_min && value <= nt_max;
}

} // namespace

void note_discovery_time(std::string_view line, std::string_view answer) {
  const OrderText order = order_text(line);
  if (order.command != "NT") return;
  unsigned long value = 0;
  const bool set = !order.parameter.empty() && answer == "OK" && parse_nt(order.parameter, value);
  const bool read = order.parameter.empty() && parse_nt(answer, value);
  // From tenths of a second to ms: "19" is 25, so 2500.
  if (set || read) known_ms = static_cast<long>(value) * 100;
}

long discovery_time_ms() { return known_ms; }
