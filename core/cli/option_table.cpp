/*
 * Words an option for the help page and errors, and makes the taker that stores a file name.
 */
#include "cli/option_table.h"

std::string long_form(const OptionRow& row) {
  std::string form = std::string("--") + row.long_name;
  if (row.value == OptionValue::required) form += std::string(" ") + row.value_name;
  if (row.value == OptionValue::optional) form += std::string("[=") + row.value_name + "]";
  return form;
}

// The taker refers to `path` and stores the pointer, not a copy of the text: both must outlive its
// use.
OptionTaker file_name_taker(const char*& path, const char* option, const char* what) {
  return [&path, option, what](const char* value, std::string& error) {
    if (*value == '\0') {
      error = "An empty file name after --" + std::string(option) + " - give " + what + "\n";
    } else {
      path = value;
    }
  };
}
