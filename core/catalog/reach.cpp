/*
 * Answers two yes-or-no questions about nodes, whether a command decides reach and whether a text
 * can serve as a node's name.
 */
#include "catalog/reach.h"

#include <array>

#include "catalog/catalog.h"

namespace {

// The module's limit on NI.
constexpr std::size_t longest_node_name = 20;

} // namespace

bool decides_reach(std::string_view letters) {
  const CommandRow* row = find_command(letters);
  if (row == nullptr) return false;
  constexpr std::array<std::string_view, 5> reach = {"CH", "ID", "MM", "EE", "KY"};
  // Compares the catalog row's own spelling, so the caller's letters are not compared directly.
  for (const std::string_view name : reach) {
    if (name == row->letters) return true;
  }
  return false;
}

bool node_name_fits(std::string_view name) {
  if (name.empty() || name.size() > longest_node_name || name.front() == ' ') return false;
  for (const char ch : name) {
    if (ch < ' ' || ch > '~') return false;
  }
  return true;
}
