#pragma once
// rfnet list: a discovery, and its nodes on standard output.

#include "cli/cli.h"
#include "line/serial_link.h"
#include "rfnet/net_options.h"

/// Runs the discovery on the open `link` (and with --dot the local module's reads) and prints
/// the table, the JSON or the graph. exit_no_answer when no node answered.
int list_network(const CommandLine& line, const NetOptions& own, SerialLink& link);
