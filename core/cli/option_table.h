#pragma once
// An option as the command line reads it: its row (what getopt_long takes, what --help lists
// and what an option error names) and what takes its value. Core's rows are the options every
// tool shares (shared_options.h); each tool adds its own, with the fields they fill.

#include <functional>
#include <string>

/// Whether an option takes a value: "--timeout MS" or "--timeout=MS"; optional only as
/// "--name=value".
enum class OptionValue { none, required, optional };

struct OptionRow {
  const char* long_name; ///< without the "--"
  char short_name;       ///< 0 when there is none
  OptionValue value;
  const char* value_name; ///< "MS" in "--timeout MS"; null when it takes none
  const char* help;       ///< its line on the help page
  const char* missing;    ///< the usage error when its value is missing; null when it takes none
};

/// Takes an option's value (null when it has none) into the fields it fills; sets `error` to a
/// whole line when the value is wrong.
using OptionTaker = std::function<void(const char* value, std::string& error)>;

struct Option {
  OptionRow row;
  OptionTaker take;
};

/// The option's long form with its value, as help and errors name it: "--timeout MS",
/// "--json", or "--name[=VALUE]" for an optional value.
std::string long_form(const OptionRow& row);
/// What takes the file name of --`option` into `path`; an empty one is refused, with a line that
/// says to give `what` ("a file").
OptionTaker file_name_taker(const char*& path, const char* option, const char* what);
