#pragma once
// A whole network in one run, at sizes from 20 to 1,000 nodes: --remote all against its floor,
// its peak memory, and the frames lost on the way.

namespace bench {

/// Runs `rfquery --remote all --json` `runs` times at each size (three at 1,000) against an
/// emulated network at 115200 bit/s without CTS, three times with --flow rtscts against one
/// whose CTS the host obeys, and beside the 100 nodes 100 single `--remote ADDR` runs one after
/// another; prints the tables. `rfsend` measures the discovery alone. With `rfnet` (may be
/// null) also `rfnet check --json` at each size, against a backup of the same network taken
/// before. True when a run failed, lost a frame or missed a target.
bool print_many_nodes(const char* rfquery, const char* rfsend, const char* rfnet, int runs);

} // namespace bench
