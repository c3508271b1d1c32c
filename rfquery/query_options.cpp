/*
 * Defines the options that rfquery adds to the shared ones and the combinations it refuses.
 * Parsing fills the caller's QueryOptions through references held in the table, so that object
 * must outlive the table; the check for clashes makes sense only once parsing has filled it.
 */
#include "rfquery/query_options.h"

#include "cli/parameter_list.h"

std::vector<Option> query_options(QueryOptions& own) {
  return {
      {{"param", 'p', OptionValue::required, "LIST",
        "read these instead of the nine, such as id,dl,d5,vr",
        "Invalid parameter list - give two characters each, such as id,dl,d5,vr, after "
        "--param\n"},
       [&own](const char* value, std::string& error) {
         read_parameter_list(value, own.parameters, error);
       }},
      {{"save", 0, OptionValue::required, "FILE",
        "read the whole configuration into the profile FILE (-: standard output); with "
        "--remote all FILE is a folder, one profile a node",
        "Invalid profile file - give a file name, or - for standard output, after --save\n"},
       file_name_taker(own.save_path, "save", "a file (or - for standard output)")},
  };
}

std::string query_option_error(const QueryOptions& own, const CommandLine& line) {
  if (own.save_path == nullptr) return {};
  // An empty list stands for --param not given, the same test that makes the queries fall back to
  // the nine.
  if (!own.parameters.empty()) {
    return "The option --param does not go with --save: a profile holds every setting\n";
  }
  if (line.options.json_output)
    return "The option --json does not go with --save: the profile is JSON\n";
  return {};
}
