/*
 * Reads the front of a tool's command line and settles which port and speed the run uses.
 * read_command_line() first tries the options that end the run with information, then takes the
 * leading options into RunOptions, then checks the count of what is left. choose_line() fills the
 * SerialLink from the port and speed words, and may change RunOptions further. Errors are reported
 * where they are found, so callers just pass on the status or stop.
 */
#include "cli.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "exit_status.h"
#include "ports.h"
#include "speeds.h"

bool json_wanted(const RunOptions& options, int status) {
  return options.json_output && status != exit_no_answer && status != exit_port_failure;
}

void print_allowed_values(std::FILE* to) {
  std::fprintf(to, "Allowed ports: %s\nAllowed speed_mode values: %s\n", port_names().c_str(),
               speed_modes().c_str());
}

const char* const options_usage =
    "Options before the port: -w, --wait (follow the module's answers), --timeout MS, --json; "
    "speed_mode auto finds the module's speed\n";

namespace {

// The longest --timeout: ten minutes.
constexpr long longest_timeout_ms = 600'000;

bool set_timeout(std::string_view text, RunOptions& options) {
  long value = 0;
  // from_chars() needs no terminating null and skips no blanks. The test of `rest` refuses
  // trailing text such as "500ms", and an empty text fails with an error.
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || rest != text.data() + text.size() || value < 1 ||
      value > longest_timeout_ms) {
    // The precision bounds the print by the view's length, as a string_view need not end in a
    // null.
    std::fprintf(stderr, "Invalid timeout %.*s - give milliseconds from 1 to 600000\n",
                 static_cast<int>(text.size()), text.data());
    return false;
  }
  options.answer_timeout_ms = value;
  return true;
}

// Takes the options before the port (-w, --wait, --timeout MS, --json) into `options`.
// Returns the index of the first other argument, or -1 after printing what is wrong.
int parse_options(int argc, char** argv, RunOptions& options) {
  int index = 1;
  // Stops at the first word without a leading dash, so an option after the port counts as an
  // ordinary argument. A lone "-" enters the loop and is reported as unknown.
  for (; index < argc && argv[index][0] == '-'; ++index) {
    const std::string_view option = argv[index];
    // The word after "--" is the first argument, even if it starts with a dash.
    if (option == "--") return index + 1;
    if (option == "-w" || option == "--wait") {
      options.wait_for_answers = true;
    } else if (option == "--json") {
      // JSON output implies waiting for answers, as does speed_mode auto in choose_line().
      options.json_output = options.wait_for_answers = true;
    } else if (option == "--timeout") {
      if (index + 1 == argc) {
        std::fputs("Invalid timeout - give milliseconds from 1 to 600000 after --timeout\n",
                   stderr);
        return -1;
      }
      // The increment here takes the value and the loop's own passes it: with "--timeout 500 S0",
      // index goes from 1 to 2 for "500", then to 3 for "S0".
      if (!set_timeout(argv[++index], options)) return -1;
    } else if (option.rfind("--timeout=", 0) == 0) {
      // 10 is the length of "--timeout=". Nothing after the sign leaves an empty value, which
      // set_timeout() refuses.
      if (!set_timeout(option.substr(10), options)) return -1;
    } else {
      std::fprintf(stderr,
                   "Unknown option %s - allowed options: -w, --wait, --timeout MS, --json\n",
                   argv[index]);
      return -1;
    }
  }
  return index;
}

} // namespace

const char* program_name(int argc, char** argv, const char* fallback) {
  return argc > 0 && argv[0] != nullptr ? argv[0] : fallback;
}

namespace {

// Handles "-h", "--help" and "--version" given as the only argument: prints the usage text on
// stdout, or "`tool` VERSION", and sets `*status`. False when the command line is something
// else.
bool handle_info_option(int argc, char** argv, const char* tool, UsagePrinter usage, int* status) {
  // With any further word, "--help" is not recognized here and parse_options() reports it as
  // unknown.
  if (argc != 2) return false;
  const char* option = argv[1];
  if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "--help") == 0) {
    usage(stdout, program_name(argc, argv, tool));
  } else if (std::strcmp(option, "--version") == 0) {
    std::printf("%s %s\n", tool, RFTOOLS_VERSION);
  } else {
    return false;
  }
  *status = exit_completed;
  return true;
}

} // namespace

int read_command_line(int argc, char** argv, const char* tool, UsagePrinter usage, int least,
                      int most, Arguments& arguments, RunOptions& options) {
  // This must come before parse_options(), which does not know these options.
  if (int status = 0; handle_info_option(argc, argv, tool, usage, &status)) return status;
  const int first = parse_options(argc, argv, options);
  if (first < 0) return exit_usage;
  // The values point into argv and are not copied, so argv must outlive `arguments`.
  arguments = {argv + first, argc - first};
  if (arguments.count < least || arguments.count > most) {
    usage(stderr, program_name(argc, argv, tool));
    return exit_usage;
  }
  return -1;
}

// The speed is checked before the port, so when both are unknown only the speed is reported. A
// null speed_mode leaves the speed in `link` alone, and so does "auto". On failure link.path is
// not set, but `options` may already have changed.
bool choose_line(const char* port, const char* speed_mode, SerialLink& link, RunOptions& options) {
  if (speed_mode != nullptr && std::strcmp(speed_mode, "auto") == 0) {
    options.auto_speed = options.wait_for_answers = true;
  } else if (speed_mode != nullptr && !lookup_speed(speed_mode, link.speed)) {
    report_unknown_speed(speed_mode);
    return false;
  }
  const char* path = lookup_port(port);
  if (path == nullptr) {
    report_unknown_port(port);
    return false;
  }
  link.path = path;
  return true;
}
