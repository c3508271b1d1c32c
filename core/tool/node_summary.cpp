#include "tool/node_summary.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "base/exit_status.h"
#include "output/json.h"
#include "output/output.h"
#include "tool/every_node.h"

namespace {

// A refusal counts too, since the module had to answer to refuse.
bool answered(const Answer& answer) { return answered_ok(answer) || refused_by_module(answer); }

// Not sent, or its answer not awaited: a signal came first.
bool cut_off(const Answer& answer) { return answer.status == AnswerStatus::stopped; }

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
  // Only a signal cuts answers off: a run that lost the line or found the module silent has
  // no answer from the nodes it did not reach.
  const bool after_signal = run.status >= exit_signal_base;
  std::size_t count = 0;
  std::string silent;
  std::string stopped;
  for (std::size_t g = 0; g < nodes.targets.size(); ++g) {
    const auto from = nodes.answers.begin() + static_cast<std::ptrdiff_t>(nodes.first[g]);
    const auto to = nodes.answers.begin() + static_cast<std::ptrdiff_t>(nodes.first[g + 1]);
    if (std::all_of(from, to, answered)) {
      ++count;
      continue;
    }
    const Target& target = nodes.targets[g];
    const std::string name = address_text(target) + " " + json_string(names[target.address64]);
    // A node that failed is silent whatever the stop cut off of it afterwards.
    const bool failed = std::any_of(from, to, [after_signal](const Answer& answer) {
      return !answered(answer) && !(after_signal && cut_off(answer));
    });
    if (failed) {
      silent += (silent.empty() ? " - no answer from " : ", ") + name;
    } else {
      stopped += (stopped.empty() ? "" : ", ") + name;
    }
  }
  if (!stopped.empty()) {
    stopped = (silent.empty() ? " - " : "; ") + std::string("the stop came before ") + stopped +
              " answered";
  }
  return std::to_string(count) + " of " + std::to_string(nodes.targets.size()) + " nodes answered" +
         silent + stopped + "\n";
}

void say_summary_after_stop(const RunResult& run) {
  if (run.status >= exit_signal_base) say_after_run(node_summary(run));
}
