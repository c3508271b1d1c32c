#include "cli/option_table.h"

std::string long_form(const OptionRow& row) {
  std::string form = std::string("--") + row.long_name;
  if (row.value == OptionValue::required) form += std::string(" ") + row.value_name;
  if (row.value == OptionValue::optional) form += std::string("[=") + row.value_name + "]";
  return form;
}

std::string empty_file_name_error(const char* option, const char* what) {
  return "An empty file name after --" + std::string(option) + " - give " + what + "\n";
}
