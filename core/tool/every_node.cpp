#include "tool/every_node.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/exit_status.h"
#include "catalog/catalog.h"
#include "catalog/order.h"
#include "catalog/tool_line.h"
#include "output/json.h"
#include "output/output.h"
#include "tool/discovery_passes.h"
#include "tool/node_summary.h"

namespace {

std::uint64_t hex_value(const std::string& text) {
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

} // namespace

ToolLine discovery_line() { return line_for(CommandUse::discover); }

Target node_target(const NdRecord& node) {
  Target target;
  target.remote = true;
  target.address64 = hex_value(node.sh) << 32 | hex_value(node.sl);
  return target;
}

namespace {

// The nodes as groups of lines, in the order of their addresses, each headed by its address
// and NI; a node the tool has no line for is left out.
LineGroups node_groups(LinesFor lines_for, const DiscoveryPasses& passes) {
  // By address: the same network gives the same transcript and JSON, whatever order the
  // nodes answered the discovery in.
  std::vector<Target> targets;
  std::vector<std::string> headings;
  for (const NdRecord& node : nodes_by_address(passes)) {
    const Target target = node_target(node);
    if (lines_for(target).empty()) continue;
    targets.push_back(target);
    headings.push_back("Node " + address_text(target) + " \"" + node.ni + "\"");
  }
  return make_line_groups(std::move(targets), std::move(headings), std::move(lines_for));
}

} // namespace

FollowUp for_every_node(LinesFor lines_for, int most_passes) {
  DiscoveryPasses passes;
  passes.most = std::max(1, most_passes);
  return [lines_for = std::move(lines_for), asked = false,
          passes](const std::vector<Answer>& answers) mutable -> FollowUpLines {
    if (asked || answers.empty() || !answered_ok(answers.front())) return {};
    // The last answer is the discovery that just ended.
    if (take_pass(passes, answers.back())) return std::vector<ToolLine>{discovery_line()};
    asked = true;
    FollowUpLines nodes;
    nodes.groups = node_groups(lines_for, passes);
    passes = {};
    return nodes;
  };
}

int every_node_status(const RunResult& run) {
  // No node: none asked after the discovery, or (a run that asks none) none in its records.
  const bool none =
      !run.answers.empty() && answered_ok(run.answers.front()) &&
      (run.groups ? run.groups->targets.empty()
                  : std::all_of(run.answers.begin(), run.answers.end(),
                                [](const Answer& answer) { return answer.nodes.empty(); }));
  if (run.status < exit_signal_base) say_after_run(node_summary(run));
  if (!none || run.status != exit_completed) return run.status;
  say_after_run("No remote module answered the discovery\n");
  return exit_no_answer;
}

void for_each_node(
    const RunResult& run,
    const std::function<void(const Target& target, const std::vector<ToolLine>& lines,
                             const std::vector<Answer>& answers)>& each) {
  if (!run.groups) {
    // A run whose follow-up gave plain lines: the discoveries first, then each module's lines
    // in a row.
    std::size_t first = 0;
    while (first < run.lines.size() && !run.lines[first].request.target.remote &&
           is_command_for(command_letters(run.lines[first].request.letters), CommandUse::discover))
      ++first;
    for (std::size_t i = std::max<std::size_t>(first, 1); i < run.lines.size();) {
      const Target& target = run.lines[i].request.target;
      std::vector<ToolLine> lines;
      std::vector<Answer> answers;
      for (; i < run.lines.size() && same_target(run.lines[i].request.target, target); ++i) {
        lines.push_back(run.lines[i]);
        answers.push_back(run.answers[i]);
      }
      each(target, lines, answers);
    }
    return;
  }
  const LineGroups& groups = *run.groups;
  for (std::size_t g = 0; g < groups.targets.size(); ++g) {
    const auto from = groups.answers.begin() + static_cast<std::ptrdiff_t>(groups.first[g]);
    const auto to = groups.answers.begin() + static_cast<std::ptrdiff_t>(groups.first[g + 1]);
    each(groups.targets[g], group_lines(groups, g), std::vector<Answer>(from, to));
  }
}

std::string
json_by_node(const RunResult& run,
             const std::function<std::string(const std::vector<ToolLine>& lines,
                                             const std::vector<Answer>& answers)>& json_of) {
  std::string json = "{";
  for_each_node(run, [&](const Target& target, const std::vector<ToolLine>& lines,
                         const std::vector<Answer>& answers) {
    std::string value = json_of(lines, answers);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (json.size() > 1) json += ',';
    json += json_string(address_text(target)) + ':' + value;
  });
  return json + "}\n";
}
