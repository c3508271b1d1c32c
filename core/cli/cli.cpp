#include "cli/cli.h"

#include <getopt.h>

#include <cstring>
#include <string_view>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "catalog/hide_keys.h"
#include "command_mode/command_mode.h"
#include "line/port_list.h"
#include "line/ports.h"
#include "line/speeds.h"

bool json_wanted(const RunOptions& options, int status) {
  return options.json_output && status != exit_port_failure;
}

void print_allowed_values(std::FILE* to) {
  std::fprintf(to, "Allowed ports: %s\nAllowed speed_mode values: %s\n", port_names().c_str(),
               speed_modes().c_str());
}

void print_usage_text(std::FILE* to, const std::string& synopsis, const char* credits) {
  std::fputs(synopsis.c_str(), to);
  print_allowed_values(to);
  std::fputs(options_usage, to);
  std::fputs(credits, to);
}

const char* const options_usage =
    "Options, anywhere: -w, --wait (follow the module's answers), --timeout MS, --json, --api; "
    "speed_mode auto finds the module's speed\n";

const char* program_name(int argc, char** argv, const char* fallback) {
  return argc > 0 && argv[0] != nullptr ? argv[0] : fallback;
}

namespace {

// What the options asked for beyond the run, and the first option error, a whole line.
struct Requests {
  EndingRequests ending;
  std::string error;
};

// An argument as messages repeat it: a key typed into the wrong place stays hidden.
std::string shown(std::string_view argument) { return hide_keys(argument); }

// "--help, --version, ..., --timeout MS": the options of the tool, for its option errors.
std::string option_names(const std::vector<Option>& options) {
  std::string names;
  for (const Option& option : options)
    names += (names.empty() ? "" : ", ") + long_form(option.row);
  return names;
}

// What getopt_long returns for the option at `index`: its letter, or for a long-only one a
// value past every letter.
int getopt_value(const std::vector<Option>& options, std::size_t index) {
  const char short_name = options[index].row.short_name;
  return short_name != 0 ? short_name : 0x100 + static_cast<int>(index);
}

// The option that getopt_long reports by `value`.
const Option* option_of(const std::vector<Option>& options, int value) {
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (getopt_value(options, i) == value) return &options[i];
  }
  return nullptr;
}

// The error for an option that getopt_long did not take: `found` is the option it found
// (getopt's optopt), `word` the last word it read.
std::string option_error(const std::vector<Option>& options, int found, std::string_view word) {
  const std::string allowed = " - allowed options: " + option_names(options) + "\n";
  const Option* const option = option_of(options, found);
  if (found != 0 && option == nullptr) {
    return "Unknown option -" + shown(std::string(1, static_cast<char>(found))) + allowed;
  }
  // The rest are long options, each a word of its own.
  if (option != nullptr) {
    return "The option --" + std::string(option->row.long_name) +
           " takes no value: " + shown(word) + "\n";
  }
  const std::string_view name = word.substr(0, word.find('='));
  int matches = 0;
  for (const Option& other : options) {
    if (std::string_view(other.row.long_name).starts_with(name.substr(2))) ++matches;
  }
  return (matches > 1 ? "Ambiguous option " : "Unknown option ") + shown(word) + allowed;
}

// Reads every word of the command line: each option into what takes it, the first error into
// `requests`, the other words into line.arguments in order.
void read_words(int argc, char** argv, const std::vector<Option>& options, CommandLine& line,
                Requests& requests) {
  std::vector<option> long_options;
  // "-": the other words come back in place, whatever POSIXLY_CORRECT says, so options may
  // stand anywhere; ":": a missing value is told apart from an unknown option.
  std::string short_options = "-:";
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionRow& row = options[i].row;
    const int has_arg = row.value == OptionValue::none       ? no_argument
                        : row.value == OptionValue::required ? required_argument
                                                             : optional_argument;
    long_options.push_back({row.long_name, has_arg, nullptr, getopt_value(options, i)});
    if (row.short_name == 0) continue;
    short_options += row.short_name;
    if (row.value == OptionValue::required) short_options += ':';
    if (row.value == OptionValue::optional) short_options += "::";
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;
  int found = 0;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the command line is read before any thread starts
  while ((found = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr)) !=
         -1) {
    if (found == 1) {
      line.arguments.push_back(optarg);
    } else if (found == '?' || found == ':') {
      const Option* option = option_of(options, optopt);
      std::string error = found == ':' && option != nullptr
                              ? std::string(option->row.missing)
                              : option_error(options, optopt, argv[optind - 1]);
      if (requests.error.empty()) requests.error = std::move(error);
    } else if (const Option* option = option_of(options, found)) {
      std::string error;
      option->take(optarg, error);
      if (requests.error.empty()) requests.error = std::move(error);
    }
  }
  // After "--": arguments all.
  for (int i = optind; i < argc; ++i)
    line.arguments.push_back(argv[i]);
  // A remote module is reached in API mode only: frames, whichever --api says.
  if ((line.options.target.remote || line.remote_all) && !line.options.protocol->binary_input) {
    line.options.protocol = &api_mode_protocol;
    line.options.wait_for_answers = true;
  }
}

} // namespace

int read_command_line(int argc, char** argv, const ToolSyntax& syntax, CommandLine& line) {
  const char* const program = program_name(argc, argv, syntax.tool);
  Requests requests;
  std::vector<Option> options =
      shared_options(syntax.tool, syntax.remote_all, line, requests.ending);
  options.insert(options.end(), syntax.options.begin(), syntax.options.end());
  if (argc > 0) read_words(argc, argv, options, line, requests);
  if (requests.ending.help) {
    print_help(stdout, syntax, program, options);
    return exit_completed;
  }
  if (requests.ending.version) {
    std::printf("%s %s\n", syntax.tool, RFTOOLS_VERSION);
    return exit_completed;
  }
  if (requests.ending.list_ports) {
    list_ports(stdout);
    return exit_completed;
  }
  if (requests.error.empty() && syntax.check_options) requests.error = syntax.check_options();
  if (!requests.error.empty()) {
    std::fputs(requests.error.c_str(), stderr);
    return exit_usage;
  }
  const ArgumentCount count =
      syntax.count_with_options ? syntax.count_with_options() : syntax.count;
  const auto given = static_cast<int>(line.arguments.size());
  if (given < count.least || given > count.most) {
    if (count.wrong != nullptr) {
      std::fputs(count.wrong, stderr);
    } else {
      syntax.usage(stderr, program);
    }
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
    return exit_usage;
  }
  return -1;
}

bool choose_line(LineArguments given, SerialLink& link, RunOptions& options) {
  const char* const port = given.port;
  const char* const speed_mode = given.speed_mode;
  if (speed_mode != nullptr && std::strcmp(speed_mode, "auto") == 0) {
    options.auto_speed = options.wait_for_answers = true;
  } else if (speed_mode != nullptr && !lookup_speed(speed_mode, link.speed)) {
    report_unknown_speed(shown(speed_mode).c_str());
    return false;
  }
  const char* path = lookup_port(port);
  if (path == nullptr) {
    report_unknown_port(shown(port).c_str());
    return false;
  }
  link.path = path;
  link.kind = options.protocol->binary_input ? LineKind::binary : LineKind::text;
  link.lock_wait_s = options.lock_wait_s;
  // The last look at the command line before the run: only a session opened by "+++" waits
  // for the guard time.
  if (options.protocol->guard_time && options.answer_timeout_ms < options.module_guard_time_ms) {
    std::fprintf(stderr,
                 "Warning: --timeout %ld is shorter than the module's usual guard time of %ld "
                 "ms: only the wait for its answer to +++ lasts longer, %ld ms\n",
                 options.answer_timeout_ms, options.module_guard_time_ms, plus_wait_ms(options));
  }
  return true;
}
