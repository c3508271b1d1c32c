/*
 * Compares a backup with the live network in one run: a discovery, whose follow-up queues the
 * profile reads of the modules it found. All answers come back in one flat list, so each queued
 * module remembers where its own begin. Once the run is over, each slice is held against its
 * profile, then the backup's addresses and the discovered ones are compared both ways for missing
 * and new nodes. Text and JSON are built side by side, and one is printed.
 */
#include "rfnet/drift_check.h"

#include "base/exit_status.h"
#include "output/json.h"
#include "output/output.h"
#include "rfconfig/profile_plan.h"
#include "rfconfig/profile_report.h"
#include "rfnet/net_run.h"
#include "rfnet/profile_lines.h"
#include "rfnet/shared_my.h"
#include "tool/every_node.h"

namespace {

// A module of the backup that the run reads, and where its lines start.
struct Checked {
  // Points into the caller's backup, which must outlive the list.
  const BackupProfile* module;
  Member member;
  std::size_t first = 0;
};

// A size above 1 means a name already follows the bracket, so a comma is due. An empty list gives
// [].
std::string names_json(const std::vector<std::string>& names) {
  std::string json = "[";
  for (const std::string& name : names)
    json += (json.size() > 1 ? "," : "") + json_string(name);
  return json + "]";
}

} // namespace

int check_network(const CommandLine& line, SerialLink& link, const Backup& backup, int passes) {
  std::vector<NdRecord> nodes;
  std::vector<Checked> checked;
  DiscoveryPasses look;
  look.most = passes;
  const RunResult run = run_network(
      link, line, {discovery_line()},
      after_discovery(
          look, [&, asked = false](const std::vector<Answer>& answers) mutable -> FollowUpLines {
            // The reads are queued once; a later call adds nothing, which lets the run end.
            if (asked) return {};
            asked = true;
            nodes = nodes_by_address(look);
            std::vector<ToolLine> lines;
            for (const BackupProfile& module : backup.modules) {
              if (!module.found) continue;
              Member member = local_member();
              bool here = module.local;
              for (const NdRecord& node : nodes) {
                // The local module is taken as present without a match; any other must turn up
                // under its address, or it is left unread here and reported as missing below.
                if (!module.local && address_text(node_target(node)) == module.address) {
                  member = node_member(node);
                  here = true;
                }
              }
              if (!here) continue;
              // The start is the answers already in plus the lines queued so far. With one answer
              // in, the first module starts at 1; if its profile has 3 settings it takes 4 lines,
              // and the next module starts at 5.
              checked.push_back({&module, member, answers.size() + lines.size()});
              append_profile_reads(lines, member, module.profile);
            }
            return lines;
          }));
  int status = run.status;
  if (status != exit_completed && status != exit_error_answer && status != exit_no_answer)
    return status;
  // Without a good answer to the discovery the node list proves nothing, and every remote module
  // would look missing.
  if (run.answers.empty() || !answered_ok(run.answers.front())) return status;
  say_after_run(shared_my_warnings(nodes));
  std::string text;
  std::string differs_json;
  bool differs = false;
  std::vector<std::string> unreachable;
  for (const Checked& each : checked) {
    const Profile& profile = each.module->profile;
    // One answer more than the settings: the first is handed to plan_load by itself, the rest are
    // the settings' values. This must match what append_profile_reads queued, or the slices shift.
    const std::size_t count = profile.settings.size() + 1;
    if (each.first + count > run.answers.size()) continue;
    const std::vector<Answer> answers(run.answers.begin() + static_cast<std::ptrdiff_t>(each.first),
                                      run.answers.begin() +
                                          static_cast<std::ptrdiff_t>(each.first + count));
    // An incomplete set of answers is not compared at all, so a lost answer is not taken for
    // drift.
    if (!answers_whole(answers)) {
      say_after_run(member_name(each.member) + " gave no values to hold against the backup\n");
      unreachable.push_back(each.module->address);
      text += "Unreachable: " + member_name(each.member) + "\n";
      continue;
    }
    const LoadPlan plan = plan_load(profile, answers[0], {answers.begin() + 1, answers.end()},
                                    {FamilyCheck::held, ValueCarriage::as_it_is});
    // A family fault counts as a difference even though no setting is listed for it.
    if (!plan.family_fault.empty()) {
      say_after_run(member_name(each.member) + ": " + plan.family_fault + "\n");
      differs = true;
      continue;
    }
    if (plan.changes.empty()) continue;
    differs = true;
    // change_lines takes a result for each change; nothing is written here, so each stays planned.
    std::vector<ChangeResult> none(plan.changes.size());
    for (ChangeResult& result : none)
      result.fate = ChangeResult::Fate::planned;
    text += member_name(each.member) + "\n" + change_lines(plan, none, LoadMode::check);
    std::string set;
    // A change of ap from 1 to 2 becomes "ap":{"from":"1","to":"2"}, gathered under the module's
    // address.
    for (const Change& change : plan.changes) {
      set += (set.empty() ? "" : ",") + json_string(change.name) +
             ":{\"from\":" + json_string(change.from) + ",\"to\":" + json_string(change.to) + "}";
    }
    differs_json +=
        (differs_json.empty() ? "" : ",") + json_string(each.module->address) + ":{" + set + "}";
  }
  std::vector<std::string> missing;
  // Goes over modules without a profile too: they had no reads, but their absence still counts.
  for (const BackupProfile& module : backup.modules) {
    bool found = module.local;
    for (const NdRecord& node : nodes)
      found = found || address_text(node_target(node)) == module.address;
    if (found) continue;
    missing.push_back(module.address);
    text += "Missing: Node " + module.address + " " + json_string(module.ni) + "\n";
  }
  std::vector<std::string> fresh;
  for (const NdRecord& node : nodes) {
    const std::string address = address_text(node_target(node));
    bool known = false;
    for (const BackupProfile& module : backup.modules)
      known = known || module.address == address;
    if (known) continue;
    fresh.push_back(address);
    text += "New: " + member_name(node_member(node)) + "\n";
  }
  // An unreachable module outranks the rest: one unreachable and two missing give exit_no_answer.
  // New nodes are printed but don't change the status.
  status = !unreachable.empty()            ? exit_no_answer
           : (differs || !missing.empty()) ? exit_refused
                                           : exit_completed;
  if (line.options.json_output) {
    return print_output("{\"differs\":{" + differs_json + "},\"missing\":" + names_json(missing) +
                            ",\"new\":" + names_json(fresh) +
                            ",\"unreachable\":" + names_json(unreachable) + "}\n",
                        status);
  }
  return print_output(text, status);
}
