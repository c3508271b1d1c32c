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

/// The shared options of `tool`, in the order the help page lists them, filling `line` and
/// `ending`.
std::vector<Option> shared_options(const char* tool, RemoteAll remote_all, CommandLine& line,
                                   EndingRequests& ending);
