// rfsend: sends the user's orders (AT command lines) to an XBee module in command mode.

#include <climits>
#include <cstdio>
#include <vector>

#include "cli.h"
#include "exit_status.h"
#include "orders.h"
#include "output.h"
#include "run.h"
#include "serial_link.h"
#include "tool_main.h"
#include "usage.h"

namespace {

int send(int argc, char** argv) {
  // The command line: options, the port, the speed mode and the orders.
  CommandLine line;
  if (const int status =
          read_command_line(argc, argv, {"rfsend", print_usage, help, 3, INT_MAX, 0, 0}, line);
      status >= 0) {
    return status;
  }
  SerialLink link;
  if (!choose_line(line.arguments[0], line.arguments[1], link, line.options)) return exit_usage;
  if (!open_line(link)) return exit_port_failure;
  // main is the writer here: command mode, the orders, then "atcn" and its answer.
  const std::vector<char*> orders(line.arguments.begin() + 2, line.arguments.end());
  const RunResult run = run_tool(link, line.options, order_lines(orders), Writer::main);
  if (json_wanted(line.options, run.status))
    return print_output(orders_as_json(orders, run), run.status);
  return run.status;
}

} // namespace

int main(int argc, char** argv) { return tool_main(argc, argv, send); }
