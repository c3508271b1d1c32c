// rfsend: sends the user's orders (AT command lines) to an XBee module in command mode.

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "answers.h"
#include "cli.h"
#include "command_mode.h"
#include "echo.h"
#include "exit_status.h"
#include "json.h"
#include "line_io.h"
#include "serial_link.h"

namespace {

/// The longest order that is sent.
constexpr std::size_t order_limit = 511;

/// The line being sent: the order's text and CR LF.
char order[520];

void print_usage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "Usage: %s [port] [speed_mode] [order_1] ... [order_n]\nDefault speed_mode is 4 "
               "that represents a value of 19200\nAllowed ports: S0 S1 USB0 USB1\nAllowed "
               "speed_mode values: 0->1200 1->2400 2->4800 3->9600 4->19200 5->38400 6->57600 "
               "7->115200\n",
               program);
  std::fputs(options_usage, to);
  std::fputs("rfsend " RFTOOLS_VERSION " sends AT command lines to an XBee module; see "
             "rfsend(1).\n",
             to);
}

// With --json: each order as shown and what the module answered to it (null: not sent or
// not answered), added to the array in `json`.
void add_to_json(std::string& json, const std::string& shown, const std::string* reply) {
  if (json.size() > 1) json += ',';
  json += "{\"order\":" + json_string(shown) + ",\"reply\":";
  json += reply != nullptr ? json_string(*reply) : "null";
  json += '}';
}

// Sends each order in turn; an order that is too long is refused and the rest still go.
// Returns false if any was refused.
bool send_orders(int count, char** orders, std::string& json) {
  bool all_sent = true;
  for (int i = 0; i < count; ++i) {
    const char* text = orders[i];
    const std::string shown = hide_keys(text);
    if (std::strlen(text) > order_limit) {
      std::fprintf(stderr, "Too long order to execute:%s\n", shown.c_str());
      add_to_json(json, shown, nullptr);
      all_sent = false;
      continue;
    }
    std::snprintf(order, sizeof order, "%s\r\n", text);
    std::string reply;
    const bool answered = send_command(order, hide_keys(order), &reply);
    add_to_json(json, shown, answered ? &reply : nullptr);
    if (!answered) break;
  }
  return all_sent;
}

} // namespace

int main(int argc, char** argv) {
  Arguments arguments{};
  if (const int status =
          read_command_line(argc, argv, "rfsend", print_usage, 3, INT_MAX, arguments);
      status >= 0) {
    return status;
  }
  char** const args = arguments.values;
  const int count = arguments.count;
  if (!choose_line(args[0], args[1])) return exit_usage;
  open_serial_link();
  if (!start_reader()) return exit_port_failure;
  // main is the writer here: command mode, the orders, then "atcn" and its answer.
  bool all_sent = true;
  std::string json = "[";
  if (enter_command_mode()) all_sent = send_orders(count - 2, args + 2, json);
  if (leave_command_mode("atcn\n") && !wait_for_answers) sleep_ms(pacing_ms);
  raise_end();
  int status = finish_run();
  if (status == exit_completed && !wait_for_answers) sleep_ms(end_poll_ms);
  if (status == exit_completed && !all_sent) status = exit_refused;
  if (json_wanted(status)) {
    std::fputs((json + "]\n").c_str(), stdout);
  }
  return status;
}
