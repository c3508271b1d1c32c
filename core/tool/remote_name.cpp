#include "tool/remote_name.h"

#include "base/exit_status.h"
#include "catalog/catalog.h"
#include "catalog/order.h"
#include "catalog/reach.h"
#include "output/json.h"
#include "output/output.h"
#include "tool/every_node.h"
#include "tool/run.h"

int resolve_remote_name(SerialLink& link, RunOptions& options, const std::string& name) {
  RunOptions discovery = options;
  discovery.target = {};
  discovery.json_output = false;
  discovery.wait_for_answers = true;
  // The module asks only the nodes of that NI; each of them answers. It passes over the blank
  // of the factory NI as over any before a parameter: those nodes are picked from all.
  const std::string nd = lower_letters(command_for(CommandUse::discover));
  const std::string asked = name == factory_node_name ? "" : name;
  ToolLine look = {make_request(nd, asked), "at" + nd + asked + "\r\n", nd, {}};
  const RunResult run = run_tool(link, discovery, {std::move(look)}, AtcnEcho::hidden);
  if (run.status != exit_completed) return run.status;
  std::vector<NdRecord> found;
  for (const NdRecord& node : run.answers.front().nodes) {
    if (node.ni == name) found.push_back(node);
  }
  if (found.empty()) {
    say_after_run("No node named " + json_string(name) + " answered the discovery\n");
    return exit_no_answer;
  }
  if (found.size() > 1) {
    std::string addresses;
    for (std::size_t i = 0; i < found.size(); ++i) {
      addresses += i == 0 ? "" : i + 1 == found.size() ? " and " : ", ";
      addresses += address_text(node_target(found[i]));
    }
    say_after_run(std::to_string(found.size()) + " nodes are named " + json_string(name) + ": " +
                  addresses + " - give --remote the address of one\n");
    return exit_usage;
  }
  options.target = node_target(found.front());
  return -1;
}
