#pragma once
// rfnet set on a channel that loses frames: how many nodes it strands, how often its status 0
// was not earned, and its time against a clean channel.

namespace bench {

/// Runs `rfnet set` at each loss (0, 5, 15, 30 %) and size (8, 20, 50 nodes), `seeds` seeds each,
/// and prints the table. True when a node was stranded or a status 0 was not earned.
bool print_fault_sweep(const char* rfnet, int seeds);

} // namespace bench
