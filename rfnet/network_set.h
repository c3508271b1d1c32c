#pragma once
// rfnet set: one change of the whole network, made so that no node is left behind. Discoveries
// until they find no new node (held against a roster, when given); a read of the values on every
// node and the local module; the new values queued on each and read back; only when every one
// took them, a WR on each and an AC on every node, the local module last; then each node asked
// for the values by its address. A module that did not take them stops the change before
// anything applies, and the values queued are put back (--partial: the others go on without
// it). Where a node is not confirmed, the local module goes back to the old values for a look,
// moves the nodes it finds there, and comes forward again. A signal before the apply puts the
// queued values back; from the first apply to the local module's, it waits.

#include <string>
#include <vector>

#include "cli/cli.h"
#include "line/serial_link.h"
#include "rfnet/assignments.h"
#include "rfnet/net_options.h"
#include "rfnet/network_file.h"

/// Runs the change on the open `link` and reports it; `roster` names the nodes that must be
/// there. Returns 0 when every node is confirmed on the new values, with
/// --check 1 when anything would change; exit_no_answer when a module did not take the values
/// (or did not answer) or a node did not follow, exit_error_answer when a module refused them
/// and none was silent.
int set_network(const CommandLine& line, const NetOptions& own, SerialLink& link,
                const std::vector<Assignment>& values, const std::vector<BackupNode>& roster);
