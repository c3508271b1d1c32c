/*
 * Takes an AT command line apart and turns its parameter into the bytes of a frame. read_order()
 * trims the line, splits it into two command characters and a parameter, and records what is wrong
 * as a fault in the result. Both it and parameter_bytes() ask is_text_command() whether a
 * parameter is text or hex, so the two must be given the same letters to agree. The character
 * tests are plain ASCII ranges, whatever the locale.
 */
#include "catalog/order.h"

#include <algorithm>

#include "catalog/catalog.h"

namespace {

char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
bool letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool digit(char ch) { return ch >= '0' && ch <= '9'; }
bool printable(char ch) { return ch >= 0x20 && ch <= 0x7e; }

// Gives -1 for a character that is no hex digit, the mark read_order() tests for. Either case
// works: 'f' becomes 'F', then 5 + 10 = 15.
int hex_digit(char ch) {
  if (digit(ch)) return ch - '0';
  const char up = upper(ch);
  if (up >= 'A' && up <= 'F') return up - 'A' + 10;
  return -1;
}

} // namespace

OrderText read_order(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  OrderText order;
  // The size is tested first, which keeps the reads of text[0] to text[3] in range.
  if (text.size() < 4 || upper(text[0]) != 'A' || upper(text[1]) != 'T') {
    order.fault = OrderFault::not_at_command;
    return order;
  }
  const char first = text[2];
  const char second = text[3];
  order.letters = {upper(first), upper(second)};
  std::string_view parameter = text.substr(4);
  while (!parameter.empty() && parameter.front() == ' ')
    parameter.remove_prefix(1);
  order.parameter = parameter;
  if (!(letter(first) || first == '%') || !(letter(second) || digit(second))) {
    order.fault = OrderFault::not_at_command;
  } else if (is_text_command(order.letters)) {
    // all_of() holds for an empty range, so a command without a parameter passes here and in the
    // hex test.
    if (!std::all_of(parameter.begin(), parameter.end(), printable))
      order.fault = OrderFault::bad_text;
  } else if (!std::all_of(parameter.begin(), parameter.end(),
                          [](char ch) { return hex_digit(ch) >= 0; })) {
    order.fault = OrderFault::bad_hex;
  }
  return order;
}

std::string command_letters(std::string_view letters) {
  std::string upper_case(letters);
  for (char& ch : upper_case)
    ch = upper(ch);
  return upper_case;
}

std::string lower_letters(std::string_view letters) {
  std::string lower_case(letters);
  for (char& ch : lower_case)
    ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  return lower_case;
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

std::vector<std::uint8_t> parameter_bytes(std::string_view letters, std::string_view parameter) {
  // Text goes as it is, a leading blank too: a frame can carry the factory NI, a blank, which
  // a command line cannot.
  if (is_text_command(letters)) return {parameter.begin(), parameter.end()};
  while (!parameter.empty() && parameter.front() == ' ')
    parameter.remove_prefix(1);
  if (parameter.empty()) return {};
  std::string_view digits = parameter;
  // The last digit stays even when it is 0, so "000" still gives one byte.
  while (digits.size() > 1 && digits.front() == '0')
    digits.remove_prefix(1);
  std::vector<std::uint8_t> bytes((digits.size() + 1) / 2, 0);
  // Fill from the last digit, two a byte.
  std::size_t at = bytes.size();
  // "1F4" has three digits and so two bytes: the first pass stores F4, the second takes the lone 1
  // with a high half of 0, giving 01 F4. The min() keeps the unsigned index from wrapping below
  // zero on an odd count.
  for (std::size_t i = digits.size(); i > 0; i -= std::min<std::size_t>(i, 2)) {
    const int low = hex_digit(digits[i - 1]);
    const int high = i >= 2 ? hex_digit(digits[i - 2]) : 0;
    bytes[--at] = static_cast<std::uint8_t>(high * 16 + low);
  }
  const std::size_t width = parameter_width(letters);
  // Zeros go in front, which leaves the big-endian value unchanged; a longer value is not cut.
  if (bytes.size() < width) bytes.insert(bytes.begin(), width - bytes.size(), 0);
  return bytes;
}
