#pragma once
// rfnet set: one change of the whole network, made so that no node is left behind. A discovery;
// a read of the values on every node and the local module; the new values queued on each and
// read back; only when every one took them, a WR on each and an AC on every node, the local
// module last; then a discovery on the new values. A module that did not take them stops the
// change before anything applies, and the values queued are put back (--partial: the others go
// on without it).

#include <string>
#include <vector>

#include "cli/cli.h"
#include "line/serial_link.h"
#include "rfnet/assignments.h"
#include "rfnet/net_options.h"

/// Runs the change on the open `link` and reports it. Returns 0 when every node followed, with
/// --check 1 when anything would change; exit_no_answer when a module did not take the values
/// (or did not answer) or a node did not follow, exit_error_answer when a module refused them
/// and none was silent.
int set_network(const CommandLine& line, const NetOptions& own, SerialLink& link,
                const std::vector<Assignment>& values);
