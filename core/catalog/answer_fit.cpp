/*
 * Judges a line by its form alone: for a plain read the catalog's value type picks the text or the
 * hex check, while other requests accept any line.
 */
#include "catalog/answer_fit.h"

#include <algorithm>

#include "catalog/catalog.h"

namespace {

bool is_hex_digit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

bool is_printable(char ch) { return ch >= 0x20 && ch <= 0x7e; }

bool fits_number(std::string_view line, std::size_t width) {
  // With a width of 2, "01F4" passes and "101F4" does not; a width of 0 sets no upper limit.
  if (line.empty() || (width != 0 && line.size() > 2 * width)) return false;
  return std::all_of(line.begin(), line.end(), is_hex_digit);
}

bool fits_text(std::string_view line) {
  return !line.empty() && line.size() <= longest_text &&
         std::all_of(line.begin(), line.end(), is_printable);
}

} // namespace

bool fits_parameter(const Request& read, std::string_view answer) {
  if (!read.parameter.empty() || !is_readable(read.letters)) return true;
  if (answer == "OK" || answer == "ERROR") return false;
  // Not null here, since is_readable() holds only for catalog commands.
  const CommandRow& row = *find_command(read.letters);
  return row.value == ValueType::text ? fits_text(answer) : fits_number(answer, row.width);
}
