#pragma once
// The tools' options in one table: what getopt_long takes, what --help lists and what an
// option error names all come from here. A new option is a row here and a case in cli.cpp.

#include <span>
#include <string>

enum class OptionId {
  help,
  version,
  wait,
  timeout,
  guard_time,
  json,
  api,
  remote,
  list_ports,
  param,
  write,
  save,
  load,
  check,
  no_write,
  force,
  with_network,
  partial,
  dot,
  onto,
  quiet
};

/// Whether an option takes a value: "--timeout MS" or "--timeout=MS"; optional only as
/// "--name=value".
enum class OptionValue { none, required, optional };

struct OptionRow {
  OptionId id;
  const char* long_name; ///< without the "--"
  char short_name;       ///< 0 when there is none
  OptionValue value;
  const char* value_name; ///< "MS" in "--timeout MS"; null when it takes none
  const char* help;       ///< its line on the help page
  const char* only_for;   ///< the tools that take it, blank-separated; null: every tool
  const char* missing;    ///< the usage error when its value is missing
};

/// Every option of the tools, in the order the help page lists them.
std::span<const OptionRow> option_rows();
/// Whether `tool` ("rfquery", ...) takes the option.
bool takes_option(const OptionRow& row, const char* tool);
/// The option's long form with its value, as help and errors name it: "--timeout MS",
/// "--json", or "--name[=VALUE]" for an optional value.
std::string long_form(const OptionRow& row);
