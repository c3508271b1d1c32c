#pragma once
// --remote all: a discovery first, then the tool's requests on every node it found, with the
// nodes' requests in flight at once.

#include <functional>
#include <string>
#include <vector>

#include "tool/run.h"

/// The discovery (ND) that a --remote all run starts with.
ToolLine discovery_line();
/// The follow-up of a --remote all run: more discoveries as discovery_passes.h has them, up to
/// `most_passes` in all, then `lines_for` each node that any of them found, once, in the order
/// of their 64-bit addresses, its first line headed by the node's address and NI.
FollowUp for_every_node(LinesFor lines_for, int most_passes);
/// The 64-bit address of a discovered node, as a target.
Target node_target(const NdRecord& node);
/// The status of a --remote all run: the run's, or exit_no_answer after "No remote module
/// answered the discovery" on stderr when the discoveries found none. Unless a signal stopped
/// it, the run's node_summary() goes to stderr first.
int every_node_status(const RunResult& run);

/// Calls `each` with every node's target, lines and answers, in the order of the run.
void for_each_node(
    const RunResult& run,
    const std::function<void(const Target& target, const std::vector<ToolLine>& lines,
                             const std::vector<Answer>& answers)>& each);

/// The JSON of a --remote all run: an object keyed by each node's 64-bit address, each value
/// `json_of` that node's lines and answers, as a single --remote run prints them (its line end
/// left out).
std::string
json_by_node(const RunResult& run,
             const std::function<std::string(const std::vector<ToolLine>& lines,
                                             const std::vector<Answer>& answers)>& json_of);
