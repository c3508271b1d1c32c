// rfsend: sends the user's orders (AT command lines) to an XBee module in command mode.

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "catalog/hide_keys.h"
#include "catalog/order.h"
#include "catalog/reach.h"
#include "cli/cli.h"
#include "line/serial_link.h"
#include "output/json.h"
#include "output/output.h"
#include "rfsend/orders.h"
#include "rfsend/orders_file.h"
#include "rfsend/rfsend_usage.h"
#include "tool/discovery_passes.h"
#include "tool/every_node.h"
#include "tool/node_summary.h"
#include "tool/remote_name.h"
#include "tool/run.h"
#include "tool/tool_main.h"

namespace {

int send(int argc, char** argv) {
  // The command line: options, the port, the speed mode and the orders.
  CommandLine line;
  const char* orders_path = nullptr;
  const ToolSyntax syntax = {
      "rfsend",
      print_usage,
      help,
      {3, INT_MAX},
      {{{"orders-from", 0, OptionValue::required, "FILE",
         "also the orders in FILE (- for standard input), one a line, after those given",
         "Invalid orders file - give a file name (or - for standard input) after "
         "--orders-from\n"},
        file_name_taker(orders_path, "orders-from", "a file (or - for standard input)")}},
      RemoteAll::taken,
      {},
      // The orders may all come from the file.
      [&] {
        return orders_path == nullptr ? ArgumentCount{3, INT_MAX} : ArgumentCount{2, INT_MAX};
      }};
  if (const int status = read_command_line(argc, argv, syntax, line); status >= 0) return status;
  std::vector<std::string> orders(line.arguments.begin() + 2, line.arguments.end());
  if (orders_path != nullptr) {
    if (!read_orders(orders_path, orders)) return exit_usage;
    if (orders.empty()) {
      std::fprintf(stderr, "No orders in %s\n", orders_path);
      return exit_usage;
    }
  }
  // Every node would move and the local module stay behind: rfnet set moves them together.
  if (line.remote_all) {
    for (const std::string& order : orders) {
      const OrderText text = read_order(order);
      if (text.fault != OrderFault::none) continue;
      if (command_letters(text.letters) == "RE") {
        // The factory values hold another ID and channel than a network moved off them.
        std::fprintf(stderr,
                     "The order %s puts every node back to its factory values, the ID and the "
                     "channel among them: sent to every node it would leave them out of the "
                     "local module's reach - send it to one node with --remote ADDR\n",
                     json_string(hide_keys(order)).c_str());
        return exit_usage;
      }
      if (text.parameter.empty() || !decides_reach(text.letters)) continue;
      std::fprintf(stderr,
                   "The order %s changes how the nodes are reached: sent to every node it would "
                   "leave them out of the local module's reach - use rfnet set %s %s %s=%s, which "
                   "moves the nodes and the local module together\n",
                   json_string(hide_keys(order)).c_str(), line.arguments[0], line.arguments[1],
                   lower_letters(text.letters).c_str(),
                   command_letters(text.letters) == "KY" ? "..." : text.parameter.c_str());
      return exit_usage;
    }
  }
  SerialLink link;
  if (!choose_line({.port = line.arguments[0], .speed_mode = line.arguments[1]}, link,
                   line.options)) {
    return exit_usage;
  }
  if (!open_line(link)) return exit_port_failure;
  // main is the writer here: command mode, the orders, then "atcn" and its answer.
  if (line.remote_all) {
    // The nodes that a discovery finds, each sent the orders as one --remote run sends them.
    const RunResult run =
        run_tool(link, line.options, {discovery_line()}, AtcnEcho::shown,
                 for_every_node([&](const Target& node) { return order_lines(orders, node); },
                                most_passes_for_rediscover(line.rediscover)));
    say_summary_after_stop(run);
    const int status = every_node_status(run);
    if (json_wanted(line.options, status))
      return print_output(json_by_node(run, orders_as_json), status);
    return status;
  }
  if (!line.remote_name.empty()) {
    if (const int status = resolve_remote_name(link, line.options, line.remote_name); status >= 0)
      return status;
  }
  const RunResult run =
      run_tool(link, line.options, order_lines(orders, line.options.target), AtcnEcho::shown);
  if (json_wanted(line.options, run.status))
    return print_output(orders_as_json(run.lines, run.answers), run.status);
  return run.status;
}

} // namespace

int main(int argc, char** argv) { return tool_main(argc, argv, send); }
