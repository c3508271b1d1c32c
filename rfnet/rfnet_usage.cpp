/*
 * Holds the words rfnet shows about itself: a usage text that is built around the program name at
 * run time, and a help page that is constant data. The tables of arguments and statuses feed the
 * help page, so both are defined ahead of it. The commands are described both in the usage text
 * and in the COMMAND row, so a new or changed command has to be carried to both.
 */
#include "rfnet/rfnet_usage.h"

#include <cstdio>
#include <string>

#include "base/exit_status.h"
#include "cli/cli.h"

void print_usage(std::FILE* to, const char* program) {
  // The std::string lets the + chains below work, as two char pointers cannot be added. It cannot
  // be built from a null program. RFTOOLS_VERSION has to be a string literal, since it is joined
  // to its neighbours at compile time.
  const std::string name = program;
  print_usage_text(to,
                   "Usage: " + name + " list port speed_mode\nOr: " + name +
                       " set port speed_mode NAME=VALUE...\nOr: " + name +
                       " backup port speed_mode DIR\nOr: " + name +
                       " check port speed_mode DIR\nOr: " + name +
                       " restore port speed_mode DIR [ADDRESS]...\n",
                   "rfnet " RFTOOLS_VERSION " works on a whole network of XBee modules in API "
                   "mode.\nPart of rftools; see rfnet(1) for the commands and the exit "
                   "statuses.\n");
}

namespace {

// Adjacent literals join with nothing between them, so a piece that breaks between words carries
// its own space: "set " and "NAME=VALUE..." stay two words.
constexpr HelpRow arguments[] = {
    {"COMMAND",
     "list: the nodes a discovery finds, a row each (address, MY, NI, RSSI in dBm). set "
     "NAME=VALUE...: the whole network changed in one safe step: queued and read back on every "
     "node and the local module, then saved and applied on every node, the local module last, "
     "and the nodes that did not follow named. backup DIR: a profile of every module, "
     "DIR/ADDRESS.json, and DIR/network.json. check DIR: every module against the backup, what "
     "differs, which nodes are missing and which are new. restore DIR [ADDRESS]...: each module "
     "(or those named) back to its profile, only what differs, keeping the parameters that "
     "decide reach as the network has them"},
    {"NAME=VALUE", "a setting of the catalog and its value, such as id=2001 or ni=roof"},
    {"DIR", "the folder of a backup"},
    {"ADDRESS", "a module's 64-bit address as 16 hex digits, or ni:NAME: the module of that NI "
                "in the backup"},
};

// rfnet always follows the answers, in API mode: no status of its own speaks of --wait, +++
// or auto.
constexpr StatusMeaning statuses[] = {
    {exit_usage, "a usage error: an unknown command, a wrong argument count, an unknown port, "
                 "speed mode or option, a bad option value, a setting or a backup at fault; "
                 "nothing was sent"},
    {exit_error_answer,
     "a module answered ERROR to a request, or read back another value than it was given"},
    {exit_no_answer, "no answer within the timeout: a module did not answer, a transmission "
                     "failed, no node answered the discovery, a module found gave no values, a "
                     "node of the roster was missing, or a node was not confirmed"},
    {exit_signal_base,
     "the run was stopped by signal N (SIGINT, SIGTERM or SIGHUP; 130 for Ctrl-C)"},
    {exit_port_failure, "the port could not be opened or set up, was not a serial port, was in "
                        "use or was lost, or the output could not be written (a backup's file or "
                        "folder included)"},
};

} // namespace

// A const at this level is local to its file unless declared extern first, as the included header
// does. The values go by position: two strings swapped still compile.
const ToolHelp help = {
    "COMMAND PORT SPEED_MODE [ARGUMENT]...",
    "Works on the whole network of XBee radio modules that the module on the line reaches, in "
    "API mode: lists the nodes, changes them all in one step that strands none, backs them up, "
    "checks them for drift and restores them. The transcript of every request goes to standard "
    "error; the table, the JSON or the graph to standard output.",
    arguments,
    "",
    "set --check, restore --check: a module would change; check: a module differs from the "
    "backup, or is missing",
    "rfnet set USB0 7 id=2001",
    statuses,
};
