#include "cli/cli.h"

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "catalog/hide_keys.h"
#include "catalog/reach.h"
#include "cli/option_table.h"
#include "cli/parameter_list.h"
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

// The longest --timeout: ten minutes.
constexpr long longest_timeout_ms = 600'000;
// The module's GT: 0x2 to 0xCE4 ms.
constexpr long shortest_guard_time_ms = 2;
constexpr long longest_guard_time_ms = 3300;

// What the options asked for beyond the run: the first of these that is set ends the tool.
struct Requests {
  bool help = false;
  bool version = false;
  bool list_ports = false;
  std::string error; // the first option error, a whole line
};

// An argument as messages repeat it: a key typed into the wrong place stays hidden.
std::string shown(std::string_view argument) { return hide_keys(argument); }

// A number of milliseconds from `least` to `most`, all of `text`.
bool read_ms(std::string_view text, long least, long most, long& value) {
  const auto [rest, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  return failure == std::errc() && rest == text.data() + text.size() && value >= least &&
         value <= most;
}

void set_timeout(std::string_view text, RunOptions& options, std::string& error) {
  if (!read_ms(text, 1, longest_timeout_ms, options.answer_timeout_ms)) {
    error = "Invalid timeout " + shown(text) + " - give milliseconds from 1 to 600000\n";
  }
}

void set_guard_time(std::string_view text, RunOptions& options, std::string& error) {
  if (!read_ms(text, shortest_guard_time_ms, longest_guard_time_ms, options.module_guard_time_ms)) {
    error = "Invalid guard time " + shown(text) + " - give milliseconds from 2 to 3300\n";
  }
}

// --api alone is AP=1; --api=escaped is AP=2. Both follow the answers: frames have no fixed
// pacing to keep.
void set_api_mode(const char* value, RunOptions& options, std::string& error) {
  if (value == nullptr) {
    options.protocol = &api_mode_protocol;
  } else if (std::string_view(value) == "escaped") {
    options.protocol = &api_escaped_protocol;
  } else {
    error = "Invalid API mode '" + shown(value) + "' - give --api, or --api=escaped for AP=2\n";
    return;
  }
  options.wait_for_answers = true;
}

// --remote ADDR, or --remote all where the tool takes it: one MY for every node is no
// configuration.
void set_remote(const char* value, const char* tool, CommandLine& line, std::string& error) {
  const std::string_view text = value;
  if (text.starts_with("ni:")) {
    // Resolved by a discovery once the line is open; only the name's form is checked here.
    line.remote_name = text.substr(3);
    line.options.target = {};
    line.options.target.remote = true;
    if (!node_name_fits(line.remote_name)) {
      error = "Invalid node name '" + shown(line.remote_name) +
              "' after --remote ni: - give the NI of one node, 1 to 20 printable characters\n";
    }
  } else if (text == "all" && std::string_view(tool) != "rfconfig") {
    line.remote_all = true;
  } else if (text == "all") {
    error = "rfconfig sets one module: give its address after --remote, not all\n";
  } else if (!read_address(text, line.options.target)) {
    error = "Invalid remote address '" + shown(text) +
            "' - give the module's 64-bit address as 16 hex digits (SH then SL, such as "
            "0013A20040B00001) or its MY as 1 to 4 hex digits, not a broadcast address\n";
  }
}

// Takes one option with its value (or null) into `line` or `requests`.
void apply(OptionId id, const char* value, const char* tool, CommandLine& line,
           Requests& requests) {
  std::string error;
  switch (id) {
  case OptionId::help: requests.help = true; break;
  case OptionId::version: requests.version = true; break;
  case OptionId::list_ports: requests.list_ports = true; break;
  case OptionId::wait: line.options.wait_for_answers = true; break;
  case OptionId::json: line.options.json_output = line.options.wait_for_answers = true; break;
  case OptionId::timeout: set_timeout(value, line.options, error); break;
  case OptionId::guard_time: set_guard_time(value, line.options, error); break;
  case OptionId::param: read_parameter_list(value, line.parameters, error); break;
  case OptionId::write: line.write = true; break;
  case OptionId::api: set_api_mode(value, line.options, error); break;
  case OptionId::remote: set_remote(value, tool, line, error); break;
  case OptionId::save:
  case OptionId::load:
    if (*value == '\0') {
      error = "An empty file name after --" + std::string(id == OptionId::save ? "save" : "load") +
              " - give a file" + (id == OptionId::save ? " (or - for standard output)\n" : "\n");
    } else if (id == OptionId::save) {
      line.save_path = value;
    } else {
      line.load_path = value;
    }
    break;
  case OptionId::check: line.check = true; break;
  case OptionId::no_write: line.no_write = true; break;
  case OptionId::force: line.force = true; break;
  case OptionId::with_network: line.with_network = true; break;
  case OptionId::partial: line.partial = true; break;
  case OptionId::dot: line.dot = true; break;
  case OptionId::quiet: line.quiet = true; break;
  case OptionId::onto: line.onto = value; break;
  }
  if (requests.error.empty()) requests.error = error;
}

// "--help, --version, ..., --timeout MS": the options `tool` takes, for its option errors.
std::string option_names(const char* tool) {
  std::string names;
  for (const OptionRow& row : option_rows()) {
    if (!takes_option(row, tool)) continue;
    names += (names.empty() ? "" : ", ") + long_form(row);
  }
  return names;
}

// What getopt_long returns for the option: its letter, or for a long-only one a value past
// every letter.
int getopt_value(const OptionRow& row) {
  return row.short_name != 0 ? row.short_name : 0x100 + static_cast<int>(row.id);
}

// The option that getopt_long reports by `value`, among those `tool` takes.
const OptionRow* row_of(int value, const char* tool) {
  for (const OptionRow& row : option_rows()) {
    if (takes_option(row, tool) && getopt_value(row) == value) return &row;
  }
  return nullptr;
}

// The error for an option that getopt_long did not take: `found` is the option it found
// (getopt's optopt), `word` the last word it read.
std::string option_error(const char* tool, int found, std::string_view word) {
  const std::string allowed = " - allowed options: " + option_names(tool) + "\n";
  const OptionRow* const row = row_of(found, tool);
  if (found != 0 && row == nullptr) {
    return "Unknown option -" + shown(std::string(1, static_cast<char>(found))) + allowed;
  }
  // The rest are long options, each a word of its own.
  if (row != nullptr) {
    return "The option --" + std::string(row->long_name) + " takes no value: " + shown(word) + "\n";
  }
  const std::string_view name = word.substr(0, word.find('='));
  int matches = 0;
  for (const OptionRow& other : option_rows()) {
    if (takes_option(other, tool) && std::string_view(other.long_name).starts_with(name.substr(2)))
      ++matches;
  }
  return (matches > 1 ? "Ambiguous option " : "Unknown option ") + shown(word) + allowed;
}

// Reads every word of the command line: options into `line` and `requests`, the others into
// line.arguments in order.
void read_words(int argc, char** argv, const char* tool, CommandLine& line, Requests& requests) {
  std::vector<option> long_options;
  // "-": the other words come back in place, whatever POSIXLY_CORRECT says, so options may
  // stand anywhere; ":": a missing value is told apart from an unknown option.
  std::string short_options = "-:";
  for (const OptionRow& row : option_rows()) {
    if (!takes_option(row, tool)) continue;
    const int has_arg = row.value == OptionValue::none       ? no_argument
                        : row.value == OptionValue::required ? required_argument
                                                             : optional_argument;
    long_options.push_back({row.long_name, has_arg, nullptr, getopt_value(row)});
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
      const OptionRow* row = row_of(optopt, tool);
      std::string error = found == ':' && row != nullptr
                              ? std::string(row->missing)
                              : option_error(tool, optopt, argv[optind - 1]);
      if (requests.error.empty()) requests.error = std::move(error);
    } else if (const OptionRow* row = row_of(found, tool)) {
      apply(row->id, optarg, tool, line, requests);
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

// The options that only go with a profile, or not with one; empty when they fit together.
std::string profile_option_error(const CommandLine& line) {
  if (line.load_path == nullptr) {
    if (line.with_network) return "The option --with-network goes with --load only\n";
    if (line.check) return "The option --check goes with --load only\n";
    if (line.no_write) return "The option --no-write goes with --load only\n";
    if (line.force) return "The option --force goes with --load only\n";
    return {};
  }
  if (line.write) {
    return "The option --write is for the four values: --load writes unless --no-write\n";
  }
  return {};
}

std::string save_option_error(const CommandLine& line) {
  if (line.save_path == nullptr) return {};
  if (!line.parameters.empty()) {
    return "The option --param does not go with --save: a profile holds every setting\n";
  }
  if (line.options.json_output)
    return "The option --json does not go with --save: the profile is JSON\n";
  return {};
}

} // namespace

int read_command_line(int argc, char** argv, const ToolSyntax& syntax, CommandLine& line) {
  const char* const program = program_name(argc, argv, syntax.tool);
  Requests requests;
  if (argc > 0) read_words(argc, argv, syntax.tool, line, requests);
  if (requests.help) {
    print_help(stdout, program, syntax.tool, syntax.help);
    return exit_completed;
  }
  if (requests.version) {
    std::printf("%s %s\n", syntax.tool, RFTOOLS_VERSION);
    return exit_completed;
  }
  if (requests.list_ports) {
    list_ports(stdout);
    return exit_completed;
  }
  // rfnet's --check and --no-write go with its commands, which it checks itself.
  if (requests.error.empty() && std::string_view(syntax.tool) != "rfnet")
    requests.error = profile_option_error(line);
  if (requests.error.empty()) requests.error = save_option_error(line);
  if (!requests.error.empty()) {
    std::fputs(requests.error.c_str(), stderr);
    return exit_usage;
  }
  const auto count = static_cast<int>(line.arguments.size());
  if (line.load_path != nullptr && (count < syntax.load_least || count > syntax.load_most)) {
    std::fprintf(stderr,
                 "With --load give the port and the speed mode only: the profile holds the "
                 "values\nTry '%s --help' for more information.\n",
                 program);
    return exit_usage;
  }
  if (line.load_path == nullptr && (count < syntax.least || count > syntax.most)) {
    syntax.usage(stderr, program);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
    return exit_usage;
  }
  return -1;
}

bool choose_line(const char* port, const char* speed_mode, SerialLink& link, RunOptions& options) {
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
  link.binary = options.protocol->binary_input;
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
