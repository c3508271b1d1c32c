/*
 * Turns a typed AT order into command letters and big-endian parameter bytes, and turns parameter
 * bytes back into the text that command mode shows. parse_order() does the first, and its result
 * feeds api_order_frame(); api_value_text() does the second, going through api_parse_nd() and
 * api_nd_text() for an ND record. Both directions ask text_command() whether a value is text or a
 * number, so they treat the same letters alike. No state is kept between calls.
 */
#include "at_order.h"

#include <algorithm>
#include <cstdio>

namespace {

char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
bool letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool digit(char ch) { return ch >= '0' && ch <= '9'; }
bool printable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7e; }

bool is_command(std::string_view command, const char* name) {
  return command.size() == 2 && upper(command[0]) == name[0] && upper(command[1]) == name[1];
}

// Gives 0 to 15, or -1 for any other character. parse_order() refuses a parameter on -1 before
// hex_bytes() does arithmetic with the digits.
int hex_digit(char ch) {
  if (digit(ch)) return ch - '0';
  const char up = upper(ch);
  if (up >= 'A' && up <= 'F') return up - 'A' + 10;
  return -1;
}

struct Width {
  const char* command;
  std::size_t bytes;
};

// Widths as the module answers them; a value sent in its width reads back the same.
constexpr Width widths[] = {
    {"ID", 2}, {"MY", 2}, {"DL", 4}, {"DH", 4}, {"SH", 4}, {"SL", 4},  {"BD", 4},
    {"CH", 1}, {"PL", 1}, {"EE", 1}, {"CE", 1}, {"AP", 1}, {"NT", 1},  {"GT", 2},
    {"CT", 2}, {"CC", 1}, {"HV", 2}, {"VR", 2}, {"DB", 1}, {"KY", 16}, {"NK", 16},
};

// Hex digits, all of them valid, as big-endian bytes: at least `width` bytes, and as few
// more as hold the value.
ApiBytes hex_bytes(std::string_view digits, std::size_t width) {
  // The last digit stays even when it is a zero, so "0" and "000" still give one byte.
  while (digits.size() > 1 && digits.front() == '0')
    digits.remove_prefix(1);
  // Rounded up for an odd number of digits: "1A2" gets 2 bytes, filled as A2 and then 01. With a
  // width of 4 the result is 00 00 01 A2.
  ApiBytes bytes((digits.size() + 1) / 2, 0);
  // Fill from the last digit, two a byte.
  std::size_t at = bytes.size();
  for (std::size_t i = digits.size(); i > 0; i -= std::min<std::size_t>(i, 2)) {
    const int low = hex_digit(digits[i - 1]);
    const int high = i >= 2 ? hex_digit(digits[i - 2]) : 0;
    bytes[--at] = static_cast<std::uint8_t>(high * 16 + low);
  }
  // Zeros go in front, which keeps the big-endian value. A value wider than `width` is not cut.
  if (bytes.size() < width) bytes.insert(bytes.begin(), width - bytes.size(), 0);
  return bytes;
}

std::string hex_text(std::span<const std::uint8_t> value) {
  std::size_t first = 0;
  while (first < value.size() && value[first] == 0)
    ++first;
  if (first == value.size()) return value.empty() ? "" : "0";
  char digits[4];
  // Only the first non-zero byte may print as a single digit; later ones need both, or the value
  // would change: 00 0A 05 becomes "A05", not "A5".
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

bool text_command(std::string_view command) {
  return is_command(command, "NI") || is_command(command, "ND") || is_command(command, "DN");
}

std::size_t parameter_width(std::string_view command) {
  for (const Width& width : widths)
    if (is_command(command, width.command)) return width.bytes;
  // With 0, hex_bytes() adds no padding, so a command missing from the table goes out in as few
  // bytes as hold its value.
  return 0;
}

OrderFault parse_order(std::string_view text, AtOrder& order) {
  if (text.size() < 4 || upper(text[0]) != 'A' || upper(text[1]) != 'T')
    return OrderFault::not_at_command;
  const char first = text[2];
  const char second = text[3];
  if (!(letter(first) || first == '%') || !(letter(second) || digit(second)))
    return OrderFault::not_at_command;
  const std::string command{upper(first), upper(second)};

  std::string_view parameter = text.substr(4);
  while (!parameter.empty() && parameter.front() == ' ')
    parameter.remove_prefix(1);
  ApiBytes bytes;
  if (parameter.empty()) {
    // A read or an execute.
  } else if (text_command(command)) {
    // The cast makes bytes above 0x7f compare as 128 to 255, so they are refused even where char
    // is signed.
    for (const char ch : parameter)
      if (!printable(static_cast<std::uint8_t>(ch))) return OrderFault::bad_text;
    bytes.assign(parameter.begin(), parameter.end());
  } else {
    for (const char ch : parameter)
      if (hex_digit(ch) < 0) return OrderFault::bad_hex;
    bytes = hex_bytes(parameter, parameter_width(command));
  }
  order.command = command;
  order.parameter = std::move(bytes);
  return OrderFault::none;
}

const char* order_fault_text(OrderFault fault) {
  switch (fault) {
  case OrderFault::none: return "a good order";
  case OrderFault::not_at_command: return "not \"at\", a two-letter command and a parameter";
  case OrderFault::bad_hex: return "the parameter is not a hex number";
  case OrderFault::bad_text: return "the text parameter holds a byte that is not printable";
  }
  return "an unknown fault";
}

ApiBytes api_order_frame(std::uint8_t type, std::uint8_t frame_id, const AtOrder& order,
                         ApiMode mode) {
  return api_at_command(type, frame_id, order.command, order.parameter, mode);
}

std::string api_value_text(std::string_view command, std::span<const std::uint8_t> value) {
  NdRecord record;
  if (is_command(command, "ND") && api_parse_nd(value, record)) {
    std::string text = api_nd_text(record);
    // api_nd_text() ends every record in '\n', so there is always a character to drop.
    text.pop_back();
    return text;
  }
  // An ND value too short for a record also lands here and is shown as plain text.
  if (text_command(command)) return printable_text(value);
  return hex_text(value);
}

bool api_parse_nd(std::span<const std::uint8_t> value, NdRecord& record) {
  // The fixed fields take 2 + 4 + 4 + 1 bytes. At exactly 11 the subspan for NI is empty, and so
  // is the name.
  if (value.size() < 11) return false;
  record.my = hex_text(value.subspan(0, 2));
  record.sh = hex_text(value.subspan(2, 4));
  record.sl = hex_text(value.subspan(6, 4));
  record.db = hex_text(value.subspan(10, 1));
  std::span<const std::uint8_t> ni = value.subspan(11);
  // The name ends at the first zero byte, and whatever follows it is ignored.
  for (std::size_t i = 0; i < ni.size(); ++i) {
    if (ni[i] == 0) {
      ni = ni.first(i);
      break;
    }
  }
  record.ni = printable_text(ni);
  return true;
}

std::string api_nd_text(const NdRecord& record) {
  return record.my + '\n' + record.sh + '\n' + record.sl + '\n' + record.db + '\n' + record.ni +
         '\n';
}
