// rfsend: sends the user's orders (AT command lines) to an XBee module in command mode.

#include <climits>
#include <cstdio>

#include "cli.h"
#include "exit_status.h"
#include "orders.h"
#include "output.h"
#include "run.h"
#include "serial_link.h"

namespace {

void print_usage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "Usage: %s [port] [speed_mode] [order_1] ... [order_n]\nDefault speed_mode is 4 "
               "that represents a value of 19200\n",
               program);
  print_allowed_values(to);
  std::fputs(options_usage, to);
  std::fputs("rfsend " RFTOOLS_VERSION " sends AT command lines to an XBee module; see "
             "rfsend(1).\n",
             to);
}

} // namespace

int main(int argc, char** argv) {
  // The command line: options, the port, the speed mode and the orders.
  RunOptions options;
  Arguments arguments{};
  if (const int status =
          read_command_line(argc, argv, "rfsend", print_usage, 3, INT_MAX, arguments, options);
      status >= 0) {
    return status;
  }
  char** const args = arguments.values;
  SerialLink link;
  if (!choose_line(args[0], args[1], link, options)) return exit_usage;
  open_serial_link(link);
  // main is the writer here: command mode, the orders, then "atcn" and its answer.
  char** const orders = args + 2;
  const RunResult run =
      run_tool(link, options, order_lines(arguments.count - 2, orders), Writer::main);
  if (json_wanted(options, run.status))
    return print_output(orders_as_json(orders, run), run.status);
  return run.status;
}
