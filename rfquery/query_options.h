#pragma once
// rfquery's own options: --param and --save.

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_table.h"

/// What rfquery's own options give.
struct QueryOptions {
  std::vector<std::string> parameters; ///< --param: lower-case, in order
  const char* save_path = nullptr;     ///< --save FILE ("-": standard output)
};

/// rfquery's own options, in the order its help page lists them, filling `own`.
std::vector<Option> query_options(QueryOptions& own);
/// The usage error of options given together that do not go together (a whole line), or
/// empty.
std::string query_option_error(const QueryOptions& own, const CommandLine& line);
