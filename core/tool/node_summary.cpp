/*
 * Builds the closing line of a run over many nodes by matching each discovered node with the lines
 * sent to it.
 */
#include "tool/node_summary.h"

#include "tool/every_node.h"

namespace {

// A refusal counts too, since the module had to answer to refuse.
bool answered(const Answer& answer) { return answered_ok(answer) || refused_by_module(answer); }

} // namespace

std::string node_summary(const RunResult& run) {
  if (run.answers.empty() || run.answers.front().nodes.empty()) return {};
  const std::vector<NdRecord>& found = run.answers.front().nodes;
  std::size_t count = 0;
  std::string silent;
  for (const NdRecord& node : found) {
    const Target target = node_target(node);
    bool all = true;
    bool asked = false;
    for (std::size_t i = 1; i < run.lines.size(); ++i) {
      if (!same_target(run.lines[i].request.target, target)) continue;
      asked = true;
      // One unanswered line is enough to list the node as silent.
      all = all && answered(run.answers[i]);
    }
    if (asked && all) {
      ++count;
      continue;
    }
    silent += (silent.empty() ? " - no answer from " : ", ") + address_text(target) + " \"" +
              node.ni + "\"";
  }
  return std::to_string(count) + " of " + std::to_string(found.size()) + " nodes answered" +
         silent + "\n";
}
