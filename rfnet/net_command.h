#pragma once
// rfnet's command word and the arguments that go with it.

#include <vector>

#include "cli/cli.h"
#include "rfnet/net_options.h"

enum class NetCommandKind { list, set, backup, check, restore };

struct NetCommand {
  NetCommandKind kind = NetCommandKind::list;
  const char* port = nullptr;
  const char* speed_mode = nullptr;
  std::vector<char*> arguments; ///< what follows the speed mode
};

/// Reads the command, the port, the speed mode and the command's own arguments from
/// `line.arguments`, and holds the options to the command. False after saying what is wrong:
/// an unknown command, a wrong count (the usage text), an option that does not go with it.
bool read_net_command(const CommandLine& line, const NetOptions& own, const char* program,
                      NetCommand& command);
