// rfquery: reads nine parameters of an XBee module and shows them, one labelled line each.

#include <cstdio>

#include "cli.h"
#include "exit_status.h"
#include "output.h"
#include "queries.h"
#include "run.h"
#include "serial_link.h"

namespace {

void print_usage(std::FILE* to, const char* program) {
  std::fprintf(to, "Usage: %s port\nOr: %s port speed_mode\nDefault speed_mode is 4\n", program,
               program);
  print_allowed_values(to);
  std::fputs(options_usage, to);
  std::fputs("rfquery " RFTOOLS_VERSION " reads an XBee module's settings in AT command mode.\n"
             "Part of rftools; see rfquery(1) for the transcript and the exit statuses.\n",
             to);
}

} // namespace

int main(int argc, char** argv) {
  // The command line: options, the port and the speed mode.
  RunOptions options;
  Arguments arguments{};
  if (const int status =
          read_command_line(argc, argv, "rfquery", print_usage, 1, 2, arguments, options);
      status >= 0) {
    return status;
  }
  SerialLink link;
  const char* const speed_mode = arguments.count == 2 ? arguments.values[1] : nullptr;
  if (!choose_line(arguments.values[0], speed_mode, link, options)) return exit_usage;
  // The line, then the nine queries with a writer thread.
  open_serial_link(link);
  const std::vector<ToolLine> lines = query_lines();
  const RunResult run = run_tool(link, options, lines, Writer::thread);
  if (json_wanted(options, run.status)) {
    return print_output(answers_as_json(lines, run.replies), run.status);
  }
  return run.status;
}
