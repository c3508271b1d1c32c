#include "echo.h"

#include <cctype>

namespace {

bool same_letters(std::string_view text, const char* upper) {
  return std::toupper(static_cast<unsigned char>(text[0])) == upper[0] &&
         std::toupper(static_cast<unsigned char>(text[1])) == upper[1];
}

} // namespace

std::string hide_keys(std::string_view order) {
  std::string shown(order);
  // A transcript is what people paste into bug reports; the key stays on the wire only.
  if (order.size() > 4 && same_letters(order, "AT") &&
      (same_letters(order.substr(2), "KY") || same_letters(order.substr(2), "NK"))) {
    const std::size_t end_of_key = order.find_first_of("\r\n");
    const std::size_t key_end = end_of_key == std::string_view::npos ? order.size() : end_of_key;
    for (std::size_t i = 4; i < key_end; ++i)
      shown[i] = '*';
  }
  return shown;
}
