/*
 * Holds the wording for wrong usage and for the help page. The limit of 40 characters is written
 * out in print_oversized and in `arguments`, so a change of value_limit in settings.h has to be
 * carried into both texts by hand.
 */
#include "rfconfig/rfconfig_usage.h"

#include <cstdio>
#include <string>

#include "cli/cli.h"

void print_usage(std::FILE* to, const char* program) {
  const std::string name = program;
  // RFTOOLS_VERSION must be a string literal: it is joined to its neighbours at compile time.
  print_usage_text(to,
                   "Usage: " + name + " port [atid] [atmy] [atdl] [atbd]\nOr: " + name +
                       " port [atid] [atmy] [atdl] [atbd] [speed_mode]\nDefault speed_mode is 4\n",
                   "rfconfig " RFTOOLS_VERSION " sets an XBee module's id, my, dl and bd in AT "
                   "command mode.\nPart of rftools; see rfconfig(1) for the transcript and the "
                   "exit statuses.\n");
}

void print_oversized(const char* program) {
  std::fprintf(stderr,
               "Usage: %s [port] [atid] [atmy] [atdl] [atbd]\nOr: %s [port] [atid] [atmy] "
               "[atdl] [atbd] [speed]\n",
               program, program);
  std::fputs("An option is oversized. Exiting\n", stderr);
  std::fputs("rfconfig " RFTOOLS_VERSION ": each value may have at most 40 characters.\n", stderr);
}

namespace {
constexpr HelpRow arguments[] = {
    {"ID MY DL BD",
     "the values, as hexadecimal without 0x, at most 40 characters each: the network id "
     "(0-FFFF), own address (0-FFFF), destination address (0-FFFFFFFF) and interface speed "
     "(0-7, as SPEED_MODE, taken up when command mode ends: a bit rate such as 9600 goes out "
     "as its mode (atbd3), any other value as given); an empty value reads the parameter "
     "instead"}};
} // namespace

// The strings are matched to ToolHelp's members by position, so their order counts. The header's
// extern declaration gives this object external linkage, which a const at namespace scope lacks by
// default. In the last string USB0 is PORT, 1234 ID, 1 MY, 2 DL, the first 3 BD and the second
// SPEED_MODE.
const ToolHelp help = {
    "PORT ID MY DL BD [SPEED_MODE]",
    "Sets the network id, the module's own address, the destination address and the "
    "interface speed of an XBee radio module in AT command mode, and shows each line sent "
    "and the module's answer on standard error. The module keeps the values until it is "
    "reset, or for good with --write. With --load FILE it takes PORT [SPEED_MODE] only and "
    "sets the module as the profile FILE (made by rfquery --save) says: only what differs, "
    "then atwr; each change shows as ni: \" \" -> \"kitchen\".",
    arguments,
    "; default 4, 19200 bit/s",
    "with --check: the module differs from the profile",
    "rfconfig --wait --write USB0 1234 1 2 3 3",
};
