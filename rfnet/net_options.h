#pragma once
// rfnet's own options: what a command does beyond its plain run. Which go with which command is
// read_net_command()'s to say.

#include <vector>

#include "cli/option_table.h"
#include "tool/discovery_passes.h"

/// What rfnet's own options give.
struct NetOptions {
  bool check = false;         ///< --check: set, restore: change nothing, say what would
  bool no_write = false;      ///< --no-write: set, restore: no atwr
  bool partial = false;       ///< --partial: set goes on with the nodes that took the values
  bool dot = false;           ///< --dot: list as a Graphviz graph
  bool with_network = false;  ///< --with-network: restore the parameters that decide reach too
  const char* onto = nullptr; ///< --onto ADDR: the module one restored profile goes onto
  int passes = default_most_passes; ///< --passes N: the most discoveries of a look
  const char* expect = nullptr;     ///< --expect PATH: the roster, a backup or its network.json
  const char* update = nullptr;     ///< --update DIR: set takes the values it confirmed into DIR
};

/// rfnet's own options, in the order its help page lists them, filling `own`.
std::vector<Option> net_options(NetOptions& own);
