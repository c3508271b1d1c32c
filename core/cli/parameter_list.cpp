#include "cli/parameter_list.h"

#include <algorithm>

#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/order.h"

bool read_parameter_list(std::string_view list, std::vector<std::string>& names,
                         std::string& error) {
  names.clear();
  for (std::size_t start = 0;;) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view entry = list.substr(start, comma - start);
    // The entry is repeated in the message: a key typed into the wrong place stays hidden.
    std::string shown = "'";
    shown += hide_keys(entry);
    shown += "'";
    if (!is_parameter_name(entry)) {
      error = "Invalid parameter " + shown +
              " in --param - give two characters each, a letter then a letter or a digit, such "
              "as id,dl,d5,vr\n";
      return false;
    }
    if (names.size() == parameter_list_limit) {
      error = "Too many parameters in --param at " + shown + " - give at most " +
              std::to_string(parameter_list_limit) + "\n";
      return false;
    }
    const std::string name = lower_letters(entry);
    // A read of the module must change nothing (RE and FR reset it, WR writes, CN and AC
    // leave command mode or apply, ND and DN discover).
    if (is_action(name)) {
      error = "Parameter " + shown + " in --param is a command that changes the module, not a " +
              "value to read\n";
      return false;
    }
    // A command the catalog does not know may act too, and the key is never shown.
    if (!is_readable(name)) {
      error = "Parameter " + shown + " in --param is not a parameter of the module to read, " +
              "such as id,dl,dh,vr\n";
      return false;
    }
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      error = "Parameter " + shown + " is given twice in --param\n";
      return false;
    }
    names.push_back(name);
    if (comma == list.size()) return true;
    start = comma + 1;
  }
}
