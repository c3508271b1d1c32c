/*
 * Holds what rfsend prints about itself: print_usage writes the short usage, with the caller's
 * program name, and the version line to the stream it is given, while the longer help is kept as
 * data together with its argument row.
 */
#include "rfsend/rfsend_usage.h"

#include <cstdio>
#include <string>

#include "cli/cli.h"

void print_usage(std::FILE* to, const char* program) {
  print_usage_text(to,
                   "Usage: " + std::string(program) +
                       " [port] [speed_mode] [order_1] ... [order_n]\nDefault speed_mode is 4 "
                       "that represents a value of 19200\n",
                   "rfsend " RFTOOLS_VERSION " sends AT command lines to an XBee module; see "
                   "rfsend(1).\n");
}

namespace {
constexpr HelpRow arguments[] = {
    {"ORDER", "a whole command line, its at included (atid, atch0C, atwr), at most 511 "
              "characters; after --, every word is an order"}};
} // namespace

// The 511 here and in the argument row is plain text repeating order_limit from rfsend/orders.h:
// change them together.
const ToolHelp help = {
    "PORT SPEED_MODE ORDER...",
    "Sends AT command lines (orders) to an XBee radio module in AT command mode, each "
    "as given with CR LF added, and shows each with the module's answer on standard "
    "error; the key of atky and atnk shows as stars.",
    arguments,
    "",
    "an order was refused (over 511 characters, or with --api one that is no AT command); the "
    "others were sent",
    "rfsend --wait USB0 3 atdl atnikitchen atwr",
};
