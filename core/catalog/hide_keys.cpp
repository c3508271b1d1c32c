#include "hide_keys.h"

#include <algorithm>

#include "catalog.h"

namespace {

// Whether `command` is a key's command line (ATKY, ATNK), parameter or not.
bool sets_a_key(std::string_view command) {
  return command.size() > 4 && (command[0] | 0x20) == 'a' && (command[1] | 0x20) == 't' &&
         is_key_command(command.substr(2, 2));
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
