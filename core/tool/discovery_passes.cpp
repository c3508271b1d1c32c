#include "tool/discovery_passes.h"

#include <algorithm>
#include <cmath>

#include "tool/every_node.h"

namespace {

// Another pass that finds nothing is wanted until the chance that a node every pass so far
// missed exists, as far as the channel's losses tell it, is under this.
constexpr double missed_node_chance = 0.01;

} // namespace

bool take_pass(DiscoveryPasses& passes, const Answer& discovery) {
  ++passes.done;
  if (!answered_ok(discovery)) return false;
  const std::size_t known_before = passes.nodes.size();
  std::size_t heard_known = 0;
  bool found_new = false;
  for (const NdRecord& node : discovery.nodes) {
    if (passes.addresses.insert(node_target(node).address64).second) {
      passes.nodes.push_back(node);
      found_new = true;
    } else {
      ++heard_known;
    }
  }
  if (passes.done > 1) {
    passes.known_asked += known_before;
    passes.known_missed += known_before - std::min(known_before, heard_known);
  }
  passes.empty_in_a_row = found_new ? 0 : passes.empty_in_a_row + 1;
  if (passes.done >= passes.most) return false;
  if (passes.done < passes.least || found_new) return true;
  // The share of known nodes a pass missed is the chance that it missed any one node: a node
  // that all of the last empty passes missed is that likely, to the power of their count.
  const double miss = passes.known_asked == 0 ? 0.0
                                              : static_cast<double>(passes.known_missed) /
                                                    static_cast<double>(passes.known_asked);
  return std::pow(miss, passes.empty_in_a_row) >= missed_node_chance;
}

std::vector<NdRecord> nodes_by_address(const DiscoveryPasses& passes) {
  std::vector<NdRecord> nodes = passes.nodes;
  std::sort(nodes.begin(), nodes.end(), [](const NdRecord& a, const NdRecord& b) {
    return node_target(a).address64 < node_target(b).address64;
  });
  return nodes;
}

int most_passes_for_rediscover(int rediscover) {
  return rediscover < 0 ? default_most_passes : rediscover + 1;
}
