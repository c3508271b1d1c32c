#include "tool/node_summary.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "output/json.h"
#include "tool/every_node.h"

namespace {

bool answered(const Answer& answer) { return answered_ok(answer) || refused_by_module(answer); }

} // namespace

std::string node_summary(const RunResult& run) {
  if (!run.groups || run.groups->targets.empty()) return {};
  const LineGroups& nodes = *run.groups;
  // Each node's NI, from the discoveries that found it.
  std::map<std::uint64_t, std::string> names;
  for (const Answer& discovery : run.answers) {
    for (const NdRecord& node : discovery.nodes)
      names.emplace(node_target(node).address64, node.ni);
  }
  std::size_t count = 0;
  std::string silent;
  for (std::size_t g = 0; g < nodes.targets.size(); ++g) {
    const auto from = nodes.answers.begin() + static_cast<std::ptrdiff_t>(nodes.first[g]);
    const auto to = nodes.answers.begin() + static_cast<std::ptrdiff_t>(nodes.first[g + 1]);
    if (std::all_of(from, to, answered)) {
      ++count;
      continue;
    }
    const Target& target = nodes.targets[g];
    silent += (silent.empty() ? " - no answer from " : ", ") + address_text(target) + " " +
              json_string(names[target.address64]);
  }
  return std::to_string(count) + " of " + std::to_string(nodes.targets.size()) + " nodes answered" +
         silent + "\n";
}
