/*
 * Holds rfquery's usage text, built around the program name, and its constant help page. The
 * default speed mode and the nine parameters are plain words here: changing them changes no
 * behaviour, and a change of behaviour has to be copied in by hand.
 */
#include "rfquery/rfquery_usage.h"

#include <cstdio>
#include <string>

#include "cli/cli.h"

void print_usage(std::FILE* to, const char* program) {
  const std::string name = program;
  print_usage_text(
      to, "Usage: " + name + " port\nOr: " + name + " port speed_mode\nDefault speed_mode is 4\n",
      "rfquery " RFTOOLS_VERSION " reads an XBee module's settings in AT command "
      "mode.\nPart of rftools; see rfquery(1) for the transcript and the exit "
      "statuses.\n");
}

// The header's extern declaration gives this const external linkage; without it main.cpp could not
// link to it.
const ToolHelp help = {
    "PORT [SPEED_MODE]",
    "Reads the settings of an XBee radio module in AT command mode: the nine "
    "parameters id my bd sl sh ch ni ee pl, or those of --param, each shown on standard "
    "error as its label and the module's answer (atid:3332). Nothing is changed. With --save "
    "FILE it reads every setting and the module's identity into a profile, a JSON document "
    "that rfconfig restores; with --remote all --save DIR, one for each node, "
    "DIR/ADDRESS.json.",
    {},
    "; default 4, 19200 bit/s",
    nullptr,
    "rfquery --wait --param id,my,dl USB0 3",
};
