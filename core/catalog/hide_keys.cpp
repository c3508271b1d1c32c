#include "catalog/hide_keys.h"

#include <algorithm>

#include "catalog/catalog.h"

namespace {

bool starts_with_at(std::string_view command) {
  return command.size() >= 2 && (command[0] | 0x20) == 'a' && (command[1] | 0x20) == 't';
}

// Where a command stands in a line: a line's first command is "AT" and its letters; one after a
// comma has its letters alone ("ATID1,KY5A"), and is hidden with "AT" too.
enum class CommandStart { line, after_comma };

// Where the key's parameter starts in `command`, or 0 when it sets no key.
std::size_t key_parameter_at(std::string_view command, CommandStart start) {
  const bool at = starts_with_at(command);
  if (!at && start == CommandStart::line) return 0;
  const std::size_t letters = at ? 2 : 0;
  if (command.size() <= letters + 2 || !is_key_command(command.substr(letters, 2))) return 0;
  return letters + 2;
}

} // namespace

std::string hide_keys(std::string_view order) {
  std::string shown(order);
  // A transcript is what people paste into bug reports; the key stays on the wire only. The
  // module ends a command at each CR or comma and passes over blanks and line feeds before
  // one, so every such command in the order is looked at, as the module would read it.
  CommandStart place = CommandStart::line;
  for (std::size_t start = 0; start < order.size();) {
    const std::size_t first = order.find_first_not_of(" \n", start);
    if (first == std::string_view::npos) break;
    const std::size_t end = std::min(order.find_first_of("\r,", first), order.size());
    const std::string_view command = order.substr(first, end - first);
    if (const std::size_t parameter = key_parameter_at(command, place); parameter != 0) {
      for (std::size_t i = first + parameter; i < end; ++i)
        shown[i] = '*';
    }
    place =
        end < order.size() && order[end] == ',' ? CommandStart::after_comma : CommandStart::line;
    start = end + 1;
  }
  return shown;
}
