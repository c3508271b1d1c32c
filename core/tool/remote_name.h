#pragma once
// --remote ni:NAME: the node named by its NI, found by a discovery before the tool's run. DN
// would find it faster, but it sets the local module's DH and DL to the node.

#include <string>

#include "line/serial_link.h"
#include "run/run_options.h"

/// A discovery of `name` on the open `link`, then the node found as `options.target`. Returns
/// -1 to go on, or the status to end with after one line on stderr: exit_no_answer when no node
/// has the name, exit_usage when two or more have it (each named by its address).
int resolve_remote_name(SerialLink& link, RunOptions& options, const std::string& name);
