// rfquery: reads nine parameters of an XBee module and shows them, one labelled line each.

#include <cstdio>

#include "cli.h"
#include "command_mode.h"
#include "exit_status.h"
#include "serial_link.h"
#include "writer.h"

namespace {

void print_usage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "Usage: %s port\nOr: %s port speed_mode\nDefault speed_mode is 4\n"
               "Allowed ports: S0 S1 USB0 USB1\nAllowed speed_mode values: 0->1200 1->2400 "
               "2->4800 3->9600 4->19200 5->38400 6->57600 7->115200\n",
               program, program);
  std::fputs(options_usage, to);
  std::fputs("rfquery " RFTOOLS_VERSION " reads an XBee module's settings in AT command mode.\n"
             "Part of rftools; see rfquery(1) for the transcript and the exit statuses.\n",
             to);
}

} // namespace

int main(int argc, char** argv) {
  Arguments arguments{};
  if (const int status = read_command_line(argc, argv, "rfquery", print_usage, 1, 2, arguments);
      status >= 0) {
    return status;
  }
  char** const args = arguments.values;
  const int count = arguments.count;
  if (!choose_line(args[0], count == 2 ? args[1] : nullptr)) return exit_usage;
  open_serial_link();
  const int status = run_with_writer(rfquery);
  if (json_wanted(status)) {
    std::fputs(answers_as_json().c_str(), stdout);
  }
  return status;
}
