// rfconfig: sets id, my, dl and bd of an XBee module from the command line.

#include <cstdio>

#include "cli.h"
#include "exit_status.h"
#include "output.h"
#include "run.h"
#include "serial_link.h"
#include "settings.h"

namespace {

void print_usage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "Usage: %s port [atid] [atmy] [atdl] [atbd]\nOr: %s port [atid] [atmy] [atdl] "
               "[atbd] [speed_mode]\nDefault speed_mode is 4\n",
               program, program);
  print_allowed_values(to);
  std::fputs(options_usage, to);
  std::fputs("rfconfig " RFTOOLS_VERSION " sets an XBee module's id, my, dl and bd in AT command "
             "mode.\nPart of rftools; see rfconfig(1) for the transcript and the exit statuses.\n",
             to);
}

void print_oversized(const char* program) {
  std::fprintf(stderr,
               "Usage: %s [port] [atid] [atmy] [atdl] [atbd]\nOr: %s [port] [atid] [atmy] "
               "[atdl] [atbd] [speed]\n",
               program, program);
  std::fputs("An option is oversized. Exiting\n", stderr);
  std::fputs("rfconfig " RFTOOLS_VERSION ": each value may have at most 40 characters.\n", stderr);
}

} // namespace

int main(int argc, char** argv) {
  // The command line: options, the port, the four values and the speed mode.
  RunOptions options;
  Arguments arguments{};
  if (const int status =
          read_command_line(argc, argv, "rfconfig", print_usage, 5, 6, arguments, options);
      status >= 0) {
    return status;
  }
  char** const args = arguments.values;
  SerialLink link;
  if (!choose_line(args[0], arguments.count == 6 ? args[5] : nullptr, link, options)) {
    return exit_usage;
  }
  open_serial_link(link);
  // The values are checked only now, so that a port that fails is reported first.
  if (!values_fit(args + 1)) {
    print_oversized(program_name(argc, argv, "rfconfig"));
    return exit_usage;
  }
  // The four settings, with a writer thread.
  const std::vector<ToolLine> lines = setting_lines(args + 1);
  const RunResult run = run_tool(link, options, lines, Writer::thread);
  if (json_wanted(options, run.status)) {
    return print_output(answers_as_json(lines, run.replies), run.status);
  }
  return run.status;
}
