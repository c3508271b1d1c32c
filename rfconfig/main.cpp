// rfconfig: sets id, my, dl and bd of an XBee module from the command line.

#include <cstdio>

#include "base/exit_status.h"
#include "cli/cli.h"
#include "line/serial_link.h"
#include "output/output.h"
#include "rfconfig/config_options.h"
#include "rfconfig/profile_load.h"
#include "rfconfig/profile_read.h"
#include "rfconfig/rfconfig_usage.h"
#include "rfconfig/settings.h"
#include "tool/run.h"
#include "tool/tool_main.h"

namespace {

// --load: the profile is read and checked before the line is opened; nothing goes out for a
// file at fault.
int load(const CommandLine& line, const ConfigOptions& own) {
  SerialLink link;
  const char* const speed_mode = line.arguments.size() == 2 ? line.arguments[1] : nullptr;
  RunOptions options = line.options;
  if (!choose_line({.port = line.arguments[0], .speed_mode = speed_mode}, link, options))
    return exit_usage;
  Profile profile;
  if (!read_profile(own.load_path, profile)) return exit_usage;
  if (!open_line(link)) return exit_port_failure;
  CommandLine chosen = line;
  chosen.options = options;
  return load_profile(chosen, own, link, profile);
}

int configure(int argc, char** argv) {
  // The command line: options, the port, the four values and the speed mode.
  CommandLine line;
  ConfigOptions own;
  const ToolSyntax syntax = {
      "rfconfig",
      print_usage,
      help,
      {5, 6},
      config_options(own),
      RemoteAll::refused,
      [&] { return config_option_error(own); },
      [&] {
        return own.load_path == nullptr
                   ? ArgumentCount{5, 6}
                   : ArgumentCount{1, 2,
                                   "With --load give the port and the speed mode only: the "
                                   "profile holds the values\n"};
      }};
  if (const int status = read_command_line(argc, argv, syntax, line); status >= 0) return status;
  if (own.load_path != nullptr) return load(line, own);
  char** const args = line.arguments.data();
  SerialLink link;
  const char* const speed_mode = line.arguments.size() == 6 ? args[5] : nullptr;
  if (!choose_line({.port = args[0], .speed_mode = speed_mode}, link, line.options)) {
    return exit_usage;
  }
  // Every argument is checked before the port is opened: a usage error leaves the line as it
  // was, whatever becomes of its message (a standard error that nobody reads).
  if (!values_fit(args + 1)) {
    print_oversized(program_name(argc, argv, "rfconfig"));
    return exit_usage;
  }
  if (const std::string parameter = value_with_line_end(args + 1); !parameter.empty()) {
    std::fprintf(stderr, "The value for %s holds a line end - give each value on its own\n",
                 parameter.c_str());
    return exit_usage;
  }
  if (!open_line(link)) return exit_port_failure;
  // The four settings (and atwr).
  const std::vector<ToolLine> lines =
      setting_lines(args + 1, own.write ? Saving::atwr : Saving::none, line.options.target);
  const RunResult run = run_tool(link, line.options, lines, AtcnEcho::hidden);
  if (json_wanted(line.options, run.status)) {
    return print_output(settings_as_json(lines, run.answers), run.status);
  }
  return run.status;
}

} // namespace

int main(int argc, char** argv) { return tool_main(argc, argv, configure); }
