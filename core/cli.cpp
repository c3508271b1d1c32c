#include "cli.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "answers.h"
#include "command_mode.h"
#include "exit_status.h"
#include "serial_link.h"

bool json_output = false;

bool json_wanted(int status) {
  return json_output && status != exit_no_answer && status != exit_port_failure;
}

const char* const options_usage =
    "Options before the port: -w, --wait (follow the module's answers), --timeout MS, --json; "
    "speed_mode auto finds the module's speed\n";

namespace {

// The longest --timeout: ten minutes.
constexpr long longest_timeout_ms = 600'000;

bool set_timeout(std::string_view text) {
  long value = 0;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || rest != text.data() + text.size() || value < 1 ||
      value > longest_timeout_ms) {
    std::fprintf(stderr, "Invalid timeout %.*s - give milliseconds from 1 to 600000\n",
                 static_cast<int>(text.size()), text.data());
    return false;
  }
  answer_timeout_ms = value;
  return true;
}

} // namespace

int parse_options(int argc, char** argv) {
  int index = 1;
  for (; index < argc && argv[index][0] == '-'; ++index) {
    const std::string_view option = argv[index];
    if (option == "--") return index + 1;
    if (option == "-w" || option == "--wait") {
      wait_for_answers = true;
    } else if (option == "--json") {
      json_output = wait_for_answers = true;
    } else if (option == "--timeout") {
      if (index + 1 == argc) {
        std::fputs("Invalid timeout - give milliseconds from 1 to 600000 after --timeout\n",
                   stderr);
        return -1;
      }
      if (!set_timeout(argv[++index])) return -1;
    } else if (option.rfind("--timeout=", 0) == 0) {
      if (!set_timeout(option.substr(10))) return -1;
    } else {
      std::fprintf(stderr,
                   "Unknown option %s - allowed options: -w, --wait, --timeout MS, --json\n",
                   argv[index]);
      return -1;
    }
  }
  return index;
}

const char* program_name(int argc, char** argv, const char* fallback) {
  return argc > 0 && argv[0] != nullptr ? argv[0] : fallback;
}

bool handle_info_option(int argc, char** argv, const char* tool, UsagePrinter usage, int* status) {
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

int read_command_line(int argc, char** argv, const char* tool, UsagePrinter usage, int least,
                      int most, Arguments& arguments) {
  if (int status = 0; handle_info_option(argc, argv, tool, usage, &status)) return status;
  const int first = parse_options(argc, argv);
  if (first < 0) return exit_usage;
  arguments = {argv + first, argc - first};
  if (arguments.count < least || arguments.count > most) {
    usage(stderr, program_name(argc, argv, tool));
    return exit_usage;
  }
  return -1;
}

bool choose_line(const char* port, const char* speed_mode) {
  if (speed_mode != nullptr && std::strcmp(speed_mode, "auto") == 0) {
    auto_speed = wait_for_answers = true;
  } else if (speed_mode != nullptr && !lookup_speed(speed_mode)) {
    report_unknown_speed(speed_mode);
    return false;
  }
  if (!lookup_port(port)) {
    report_unknown_port(port);
    return false;
  }
  return true;
}
