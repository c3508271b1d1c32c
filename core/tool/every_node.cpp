#include "tool/every_node.h"

#include <charconv>
#include <cstdio>
#include <set>

#include "base/exit_status.h"
#include "output/json.h"
#include "output/output.h"

namespace {

std::uint64_t hex_value(const std::string& text) {
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

} // namespace

ToolLine discovery_line() { return {make_request("nd"), "atnd\r\n", "nd", {}}; }

Target node_target(const NdRecord& node) {
  Target target;
  target.remote = true;
  target.address64 = hex_value(node.sh) << 32 | hex_value(node.sl);
  return target;
}

namespace {

// The nodes that the discoveries of one run found, each once, in the order they came.
struct Found {
  std::vector<NdRecord> nodes;
  std::set<std::uint64_t> addresses;
};

// Adds the nodes of `discovery` that `found` lacks; true when there was one.
bool take_new(Found& found, const Answer& discovery) {
  bool any = false;
  for (const NdRecord& node : discovery.nodes) {
    if (!found.addresses.insert(node_target(node).address64).second) continue;
    found.nodes.push_back(node);
    any = true;
  }
  return any;
}

std::vector<ToolLine> lines_for_nodes(const LinesFor& lines_for, const Found& found) {
  std::vector<ToolLine> lines;
  for (const NdRecord& node : found.nodes) {
    const Target target = node_target(node);
    std::vector<ToolLine> of_node = lines_for(target);
    if (of_node.empty()) continue;
    if (lines.empty()) lines.reserve(of_node.size() * found.nodes.size());
    of_node.front().heading = "Node " + address_text(target) + " \"" + node.ni + "\"";
    for (ToolLine& line : of_node)
      lines.push_back(std::move(line));
  }
  return lines;
}

// Whether `line` is one of the run's discoveries, not an order of the user's to a node.
bool is_discovery(const ToolLine& line) {
  return !line.request.target.remote && line.key == discovery_line().key;
}

} // namespace

FollowUp for_every_node(LinesFor lines_for, int rediscoveries) {
  return [lines_for = std::move(lines_for), rediscoveries, discoveries = 1, asked = false,
          found = Found{}](const std::vector<Answer>& answers) mutable -> std::vector<ToolLine> {
    if (asked || answers.empty() || !answered_ok(answers.front())) return {};
    // The last answer is the discovery that just ended. Another goes out while one is left
    // and the last one found a node the others had missed (or it was the first).
    const bool more = take_new(found, answers.back()) || discoveries == 1;
    if (answered_ok(answers.back()) && more && discoveries <= rediscoveries) {
      ++discoveries;
      return {discovery_line()};
    }
    asked = true;
    return lines_for_nodes(lines_for, found);
  };
}

int every_node_status(const RunResult& run) {
  bool none = !run.answers.empty() && answered_ok(run.answers.front());
  for (std::size_t i = 0; none && i < run.lines.size() && is_discovery(run.lines[i]); ++i)
    none = run.answers[i].nodes.empty();
  if (!none || run.status != exit_completed) return run.status;
  say_after_run("No remote module answered the discovery\n");
  return exit_no_answer;
}

void for_each_node(
    const RunResult& run,
    const std::function<void(const Target& target, const std::vector<ToolLine>& lines,
                             const std::vector<Answer>& answers)>& each) {
  // The discoveries first; then each node's lines, in a row.
  std::size_t first = 0;
  while (first < run.lines.size() && is_discovery(run.lines[first]))
    ++first;
  for (std::size_t i = first; i < run.lines.size();) {
    const Target& target = run.lines[i].request.target;
    std::vector<ToolLine> lines;
    std::vector<Answer> answers;
    for (; i < run.lines.size() && same_target(run.lines[i].request.target, target); ++i) {
      lines.push_back(run.lines[i]);
      answers.push_back(run.answers[i]);
    }
    each(target, lines, answers);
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
