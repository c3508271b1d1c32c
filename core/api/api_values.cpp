/*
 * Turns raw frame values into text: a command's value becomes filtered text or hex by the kind of
 * command, and a discovery record is split at fixed offsets, then joined into lines.
 */
#include "api/api_values.h"

#include <cstdio>

#include "catalog/catalog.h"

namespace {

bool printable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7e; }

std::string hex_text(std::span<const std::uint8_t> value) {
  std::size_t first = 0;
  while (first < value.size() && value[first] == 0)
    ++first;
  // No nonzero byte was found: 00 00 gives "0", while no bytes at all give "".
  if (first == value.size()) return value.empty() ? "" : "0";
  char digits[4];
  // The first nonzero byte is not padded, the later ones take two digits: 00 0A 05 gives "A05".
  std::snprintf(digits, sizeof digits, "%X", value[first]);
  std::string text = digits;
  for (std::size_t i = first + 1; i < value.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02X", value[i]);
    text += digits;
  }
  return text;
}

std::string printable_text(std::span<const std::uint8_t> value) {
  std::string text;
  for (const std::uint8_t byte : value)
    if (printable(byte)) text += static_cast<char>(byte);
  return text;
}

} // namespace

std::string api_value_text(std::string_view command, std::span<const std::uint8_t> value) {
  if (is_text_command(command)) return printable_text(value);
  return hex_text(value);
}

bool api_parse_nd(std::span<const std::uint8_t> value, NdRecord& record) {
  // The fixed fields take 2 + 4 + 4 + 1 bytes, so the offsets below stay in range and NI may be
  // empty; on failure the record is left untouched.
  if (value.size() < 11) return false;
  record.my = hex_text(value.subspan(0, 2));
  record.sh = hex_text(value.subspan(2, 4));
  record.sl = hex_text(value.subspan(6, 4));
  record.db = hex_text(value.subspan(10, 1));
  std::span<const std::uint8_t> ni = value.subspan(11);
  // NI ends at its first zero byte, and whatever follows that is dropped.
  for (std::size_t i = 0; i < ni.size(); ++i) {
    if (ni[i] == 0) {
      ni = ni.first(i);
      break;
    }
  }
  record.ni = printable_text(ni);
  return true;
}

std::string nd_record_text(const NdRecord& record) {
  return record.my + '\n' + record.sh + '\n' + record.sl + '\n' + record.db + '\n' + record.ni +
         '\n';
}
