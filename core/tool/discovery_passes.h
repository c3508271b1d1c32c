#pragma once
// A network's look: one discovery misses the nodes that did not hear it, so discoveries repeat,
// each pass's finds merged by address, until a pass finds no new node and the passes so far say
// that another would most likely find none either.

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "catalog/request.h"

/// The passes a look takes when the command line sets no bound.
constexpr int default_most_passes = 8;
/// The bound a command line may set.
constexpr int longest_passes = 16;

struct DiscoveryPasses {
  int most = default_most_passes; ///< the bound, at least 1
  int least = 2;                  ///< the passes that go out whatever the first found
  int done = 0;
  int empty_in_a_row = 0;       ///< passes since the last that found a new node
  std::size_t known_asked = 0;  ///< over the passes after the first: nodes known before each
  std::size_t known_missed = 0; ///< and how many of those it did not hear
  std::vector<NdRecord> nodes;  ///< each node once, in the order first found
  std::set<std::uint64_t> addresses;
};

/// Takes the answer of the pass that just ended; true when another pass should go out. A failed
/// discovery ends the look.
bool take_pass(DiscoveryPasses& passes, const Answer& discovery);
/// The nodes found, sorted by their 64-bit address.
std::vector<NdRecord> nodes_by_address(const DiscoveryPasses& passes);
/// The bound for a tool's --rediscover N (N more discoveries after the first; -1 not given).
int most_passes_for_rediscover(int rediscover);
