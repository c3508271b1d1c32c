#include "tool/every_node.h"

#include <charconv>
#include <cstdio>

#include "base/exit_status.h"
#include "output/json.h"
#include "output/output.h"
#include "tool/node_summary.h"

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

FollowUp for_every_node(LinesFor lines_for) {
  return [lines_for = std::move(lines_for),
          asked = false](const std::vector<Answer>& answers) mutable -> std::vector<ToolLine> {
    if (asked || answers.empty() || !answered_ok(answers.front())) return {};
    asked = true;
    std::vector<ToolLine> lines;
    for (const NdRecord& node : answers.front().nodes) {
      const Target target = node_target(node);
      std::vector<ToolLine> of_node = lines_for(target);
      if (of_node.empty()) continue;
      of_node.front().heading = "Node " + address_text(target) + " \"" + node.ni + "\"";
      for (ToolLine& line : of_node)
        lines.push_back(std::move(line));
    }
    return lines;
  };
}

int every_node_status(const RunResult& run) {
  const bool none =
      !run.answers.empty() && answered_ok(run.answers.front()) && run.answers.front().nodes.empty();
  if (run.status < exit_signal_base) say_after_run(node_summary(run));
  if (!none || run.status != exit_completed) return run.status;
  say_after_run("No remote module answered the discovery\n");
  return exit_no_answer;
}

void for_each_node(
    const RunResult& run,
    const std::function<void(const Target& target, const std::vector<ToolLine>& lines,
                             const std::vector<Answer>& answers)>& each) {
  // The first line is the discovery; then each node's lines, in a row.
  for (std::size_t i = 1; i < run.lines.size();) {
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
