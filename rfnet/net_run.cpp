/*
 * Builds the lines that rfnet's commands send to a module, each a request with its target and the
 * text shown for it, and runs them with the answers followed. A follow-up gets the run's answers
 * and returns the next lines, so a discovery can repeat before the command's own work starts.
 */
#include "rfnet/net_run.h"

#include <algorithm>
#include <cstdio>

#include "catalog/hide_keys.h"
#include "output/json.h"
#include "tool/every_node.h"

Member local_member() { return {}; }

Member node_member(const NdRecord& node) { return {node_target(node), node.ni, node.my, node.db}; }

bool is_local(const Member& member) { return !member.target.remote; }

std::string member_name(const Member& member) {
  if (is_local(member)) return "The local module";
  return "Node " + address_text(member.target) + " " + json_string(member.ni);
}

std::string address_of(const std::string& sh, const std::string& sl) {
  // Built as a node record so that the text comes out as it does for a discovered node.
  NdRecord node;
  node.sh = sh;
  node.sl = sl;
  return address_text(node_target(node));
}

ToolLine read_line(const Target& target, const std::string& name) {
  Request read = make_request(name, {}, Effect::at_the_end);
  read.target = target;
  return {std::move(read), "at" + name + ":", name, {}};
}

ToolLine set_line(const Target& target, const std::string& name, const std::string& value) {
  Request set = make_request(name, value, Effect::at_the_end);
  set.target = target;
  // Only the shown text passes through hide_keys; the request keeps the value as given.
  return {std::move(set), hide_keys("at" + name + value + "\r\n"), name, {}};
}

ToolLine action_line(const Target& target, const std::string& name, Effect when) {
  Request action = make_request(name, {}, when);
  action.target = target;
  return {std::move(action), "at" + name + "\r\n", name, {}};
}

void head_lines(std::vector<ToolLine>& lines, std::size_t from, const Member& member) {
  if (from < lines.size()) lines[from].heading = member_name(member);
}

RunResult run_network(SerialLink& link, const CommandLine& line, std::vector<ToolLine> lines,
                      const FollowUp& follow_up) {
  RunOptions options = line.options;
  options.wait_for_answers = true;
  return run_tool(link, options, std::move(lines), AtcnEcho::hidden, follow_up);
}

std::vector<NdRecord> discovered(const Answer& discovery) {
  if (!answered_ok(discovery)) return {};
  std::vector<NdRecord> nodes = discovery.nodes;
  std::sort(nodes.begin(), nodes.end(), [](const NdRecord& a, const NdRecord& b) {
    return node_target(a).address64 < node_target(b).address64;
  });
  return nodes;
}

FollowUp after_discovery(DiscoveryPasses& passes, FollowUp then) {
  // The closure carries its state from call to call: at is the index of the latest discovery's
  // answer. passes is held by reference and must outlive the run.
  return [&passes, then = std::move(then), at = std::size_t{0},
          looking = true](const std::vector<Answer>& answers) mutable -> FollowUpLines {
    if (looking) {
      if (at < answers.size() && take_pass(passes, answers[at])) {
        // The next discovery's answer comes after those already here: once answers[0] is taken, at
        // is 1.
        at = answers.size();
        return std::vector<ToolLine>{discovery_line()};
      }
      looking = false;
    }
    // The call that ends the look goes on to then with the same answers; later calls come straight
    // here.
    return then ? then(answers) : FollowUpLines{};
  };
}
