#pragma once
// The options every tool takes. A new shared option is a row here with what takes its value,
// and the field it fills (in RunOptions for what the run does).

#include <vector>

#include "cli/command_line.h"
#include "cli/option_table.h"

/// What the shared options ask for beyond the run: the first of these that is set, in this
/// order, ends the tool.
struct EndingRequests {
  bool help = false;
  bool version = false;
  bool list_ports = false;
};

/// Whether a tool takes --remote all: every node that a discovery finds.
enum class RemoteAll { taken, refused };

/// Which of the shared options a tool offers.
enum class SharedRows {
  all,     ///< every one
  network, ///< a whole network in API mode: none of command mode's (--wait, --guard-time), and
           ///< no --remote, since the tool names its nodes itself
};

/// The shared options of `tool` that `rows` keeps, in the order the help page lists them,
/// filling `line` and `ending`.
std::vector<Option> shared_options(const char* tool, RemoteAll remote_all, SharedRows rows,
                                   CommandLine& line, EndingRequests& ending);
