#pragma once
// What the shared part of a command line gave; each tool keeps what its own options give.

#include <vector>

#include "command_mode/command_mode.h"
#include "run/run_options.h"

struct CommandLine {
  RunOptions options{.protocol = &command_mode_protocol, .target = {}};
  std::vector<char*> arguments; ///< the words that are not options, in order
  bool remote_all = false;      ///< --remote all: every node that ND finds
};
