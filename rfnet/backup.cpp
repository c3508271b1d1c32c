/*
 * Backs up a network in one run: it discovers the nodes, reads the settings of the local module
 * and of each node found, and writes one JSON profile per module plus network.json. The
 * discovery's follow-up fills the node list and queues the reads; once the run is over, the same
 * list tells whose answers are whose. Files are written only after the run, so a signal or a lost
 * line leaves the folder untouched.
 */
#include "rfnet/backup.h"

#include "base/exit_status.h"
#include "output/json.h"
#include "output/output.h"
#include "rfnet/backup_file.h"
#include "rfnet/net_run.h"
#include "rfnet/network_file.h"
#include "rfnet/profile_lines.h"
#include "rfnet/shared_my.h"
#include "rfquery/profile_save.h"
#include "tool/every_node.h"

namespace {

std::string value_of(const std::vector<ToolLine>& lines, const std::vector<Answer>& answers,
                     const std::string& key) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].key == key) return answers[i].value;
  }
  return {};
}

} // namespace

int backup_network(const CommandLine& line, SerialLink& link, const std::string& folder,
                   int passes) {
  // The discoveries, then the local module's reads and every node's, in flight at once.
  std::vector<NdRecord> nodes;
  DiscoveryPasses look;
  look.most = passes;
  const RunResult run = run_network(
      link, line, {discovery_line()},
      after_discovery(look,
                      [&, asked = false](const std::vector<Answer>&) mutable -> FollowUpLines {
                        // The reads go out once: a later call gives no more lines.
                        if (asked) return {};
                        asked = true;
                        nodes = nodes_by_address(look);
                        std::vector<ToolLine> lines = profile_lines(Target{});
                        head_lines(lines, 0, local_member());
                        for (const NdRecord& node : nodes) {
                          // Taken before this node's lines are appended, so that the heading
                          // covers them alone: after 30 lines, the node's own start at index 30.
                          const std::size_t from = lines.size();
                          for (ToolLine& read : profile_lines(node_target(node)))
                            lines.push_back(std::move(read));
                          head_lines(lines, from, node_member(node));
                        }
                        return lines;
                      }));
  int status = every_node_status(run);
  // A run that a signal stopped or that lost the line writes nothing.
  if (status != exit_completed && status != exit_error_answer && status != exit_no_answer)
    return status;
  if (run.lines.size() < 2) return status;
  say_after_run(shared_my_warnings(nodes));
  if (!make_backup_folder(folder)) return exit_port_failure;
  NetworkFile network;
  network.time = backup_time();
  for (const NdRecord& node : nodes)
    network.nodes.push_back({address_text(node_target(node)), node.ni});
  std::string missed;
  std::size_t profiles = 0;
  for_each_node(run, [&](const Target& target, const std::vector<ToolLine>& lines,
                         const std::vector<Answer>& answers) {
    // A target that matches no discovered node is taken for the local module.
    Member member = local_member();
    for (const NdRecord& node : nodes) {
      if (same_target(node_target(node), target)) member = node_member(node);
    }
    const std::string address = is_local(member) ? address_of(value_of(lines, answers, "sh"),
                                                              value_of(lines, answers, "sl"))
                                                 : address_text(target);
    // Set before the check for whole answers, so network.json can name the local module even when
    // its profile is left out.
    if (is_local(member)) network.local = address;
    if (!answers_whole(answers)) {
      missed += "No profile of " + member_name(member) + ": it did not answer every read\n";
      return;
    }
    if (write_backup_file(folder, address + ".json", profile_of(lines, answers))) {
      ++profiles;
    } else {
      // A failed write replaces the run's status, but the remaining profiles are still tried.
      status = exit_port_failure;
    }
  });
  say_after_run(missed);
  bool listed = false;
  // Without a local address there is no network.json; the profiles already written stay.
  if (!network.local.empty()) {
    listed = write_backup_file(folder, "network.json", network_text(network));
    if (!listed) status = exit_port_failure;
  }
  std::string wrote = std::to_string(profiles) + (profiles == 1 ? " profile" : " profiles");
  if (listed) wrote += " and network.json";
  say_after_run("The backup in " + json_string(folder) + ": " + wrote + " written\n");
  return status;
}
