/*
 * Runs a discovery and prints its nodes as a graph, JSON or a table. The nodes are gathered in the
 * passes object while the run goes on, so they are read from it only afterwards.
 */
#include "rfnet/list_nodes.h"

#include "base/exit_status.h"
#include "output/output.h"
#include "rfnet/net_run.h"
#include "rfnet/node_list.h"
#include "rfnet/shared_my.h"
#include "tool/every_node.h"

int list_network(const CommandLine& line, const NetOptions& own, SerialLink& link) {
  std::vector<ToolLine> lines = {discovery_line()};
  // The graph's middle: the local module, by its address and NI.
  if (own.dot) {
    // Queued behind the discovery, so their answers stand at 1, 2 and 3, the indexes used below.
    for (const char* name : {"sh", "sl", "ni"})
      lines.push_back(read_line(Target{}, name));
  }
  DiscoveryPasses passes;
  passes.most = own.passes;
  const RunResult run = run_network(link, line, std::move(lines), after_discovery(passes));
  const int status = every_node_status(run);
  if (status != exit_completed && status != exit_no_answer && status != exit_error_answer)
    return status;
  const std::vector<NdRecord> nodes = nodes_by_address(passes);
  say_after_run(shared_my_warnings(nodes));
  if (own.dot) {
    // A run that ended short gives an empty string here instead of a read past the answers.
    const auto value = [&](std::size_t i) {
      return i < run.answers.size() ? run.answers[i].value : std::string();
    };
    return print_output(network_dot(address_of(value(1), value(2)), value(3), nodes), status);
  }
  if (line.options.json_output) return print_output(nodes_json(nodes), status);
  return print_output(node_table(nodes), status);
}
