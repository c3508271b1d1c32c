/*
 * Builds the table of rfnet's own options, pairing each row's name and help text with a function
 * that stores what was given in NetOptions.
 */
#include "rfnet/net_options.h"

namespace {

// What takes an option that stands alone into its field.
OptionTaker flag(bool& field) {
  // The lambda keeps a reference to the field, so the NetOptions must outlive the table.
  return [&field](const char*, std::string&) { field = true; };
}

} // namespace

// The order of the rows is the order on the help page. The --onto row keeps the pointer it is
// handed: the address is neither copied nor checked here.
std::vector<Option> net_options(NetOptions& own) {
  return {
      {{"check", 0, OptionValue::none, nullptr,
        "set, restore: change nothing, show what would change, exit 1 when anything would",
        nullptr},
       flag(own.check)},
      {{"no-write", 0, OptionValue::none, nullptr,
        "set, restore: no atwr, the changes last until a reset", nullptr},
       flag(own.no_write)},
      {{"partial", 0, OptionValue::none, nullptr,
        "set: go on with the nodes that took the values when some did not", nullptr},
       flag(own.partial)},
      {{"dot", 0, OptionValue::none, nullptr, "list: the network as a Graphviz graph on stdout",
        nullptr},
       flag(own.dot)},
      {{"with-network", 0, OptionValue::none, nullptr,
        "restore: the parameters that decide reach (ID CH MM EE) too, the way set changes them",
        nullptr},
       flag(own.with_network)},
      {{"onto", 0, OptionValue::required, "ADDR",
        "restore: put the one profile named onto the module ADDR, a replacement",
        "Invalid address - give the new module's 64-bit address as 16 hex digits after --onto\n"},
       [&own](const char* value, std::string&) { own.onto = value; }},
  };
}
