/*
 * Tests command letters against a fixed list through their catalog row, and a name by its length
 * and characters.
 */
#include "catalog/reach.h"

#include <array>

#include "catalog/catalog.h"

bool decides_reach(std::string_view letters) {
  const CommandRow* row = find_command(letters);
  if (row == nullptr) return false;
  constexpr std::array<std::string_view, 5> reach = {"CH", "ID", "MM", "EE", "KY"};
  for (const std::string_view name : reach) {
    // The row's letters are upper case, so "id" matches too.
    if (name == row->letters) return true;
  }
  return false;
}

bool node_name_fits(std::string_view name) {
  // Has to precede the next test, which refuses a leading blank.
  if (name == factory_node_name) return true;
  if (name.empty() || name.size() > longest_text || name.front() == ' ') return false;
  for (const char ch : name) {
    if (ch < ' ' || ch > '~') return false;
  }
  return true;
}
