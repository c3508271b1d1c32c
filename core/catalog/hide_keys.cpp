#include "hide_keys.h"

#include <algorithm>
#include <cctype>

namespace {

bool same_letters(std::string_view text, const char* upper) {
  return std::toupper(static_cast<unsigned char>(text[0])) == upper[0] &&
         std::toupper(static_cast<unsigned char>(text[1])) == upper[1];
}

// Whether `command` is a KY or NK command line, parameter or not.
bool sets_a_key(std::string_view command) {
  return command.size() > 4 && same_letters(command, "AT") &&
         (same_letters(command.substr(2), "KY") || same_letters(command.substr(2), "NK"));
}

} // namespace

std::string hide_keys(std::string_view order) {
  std::string shown(order);
  // A transcript is what people paste into bug reports; the key stays on the wire only. The
  // module ends a command at each CR and passes over blanks and line feeds before one, so
  // every such command in the order is looked at, as the module would read it.
  for (std::size_t start = 0; start < order.size();) {
    const std::size_t first = order.find_first_not_of(" \n", start);
    if (first == std::string_view::npos) break;
    const std::size_t end = std::min(order.find('\r', first), order.size());
    const std::string_view command = order.substr(first, end - first);
    if (sets_a_key(command)) {
      for (std::size_t i = first + 4; i < end; ++i)
        shown[i] = '*';
    }
    start = end + 1;
  }
  return shown;
}
