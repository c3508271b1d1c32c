// rfsend: sends the user's orders (AT command lines) to an XBee module in command mode.

#include <cstdio>
#include <cstring>

#include "cli.h"
#include "command_mode.h"
#include "echo.h"
#include "exit_status.h"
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
  std::fputs("rfsend " RFTOOLS_VERSION " sends AT command lines to an XBee module; see "
             "rfsend(1).\n",
             to);
}

// Sends each order in turn; an order that is too long is refused and the rest still go.
// Returns false if any was refused.
bool send_orders(int count, char** orders) {
  bool all_sent = true;
  for (int i = 0; i < count; ++i) {
    const char* text = orders[i];
    if (std::strlen(text) > order_limit) {
      const std::string shown = hide_keys(text);
      std::fprintf(stderr, "Too long order to execute:%s\n", shown.c_str());
      all_sent = false;
      continue;
    }
    std::snprintf(order, sizeof order, "%s\r\n", text);
    if (!send_command(order, hide_keys(order))) break;
  }
  return all_sent;
}

} // namespace

int main(int argc, char** argv) {
  const char* program = program_name(argc, argv, "rfsend");
  if (int status = 0; handle_info_option(argc, argv, "rfsend", print_usage, &status)) {
    return status;
  }
  if (argc < 4) {
    print_usage(stderr, program);
    return exit_usage;
  }
  // The speed mode always stands second: an order there is refused, not taken as a speed.
  if (!choose_line(argv[1], argv[2])) return exit_usage;
  open_serial_link();
  if (!start_reader()) return exit_port_failure;
  // main is the writer here: command mode, the orders, then "atcn" and its answer.
  bool all_sent = true;
  if (enter_command_mode()) {
    all_sent = send_orders(argc - 3, argv + 3);
    if (leave_command_mode()) {
      show("atcn\n");
      sleep_ms(pacing_ms);
    }
  }
  raise_end();
  const int status = finish_run();
  if (status != exit_completed) return status;
  sleep_ms(end_poll_ms);
  return all_sent ? exit_completed : exit_refused;
}
