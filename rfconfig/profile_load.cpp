#include "rfconfig/profile_load.h"

#include <cstdio>

#include "base/exit_status.h"
#include "catalog/reach.h"
#include "output/output.h"
#include "rfconfig/profile_plan.h"
#include "rfconfig/profile_report.h"
#include "tool/run.h"

namespace {

// Every request of a load waits with the others: in API mode nothing applies before the AC
// that closes the session, so the module never runs half a profile.
ToolLine load_line(const RunOptions& options, const std::string& name, const std::string& value) {
  Request request = make_request(name, value, false);
  request.target = options.target;
  return {std::move(request), "at" + name + value + "\r\n", name, {}};
}

// Where the load stands, from one follow-up to the next.
struct LoadSession {
  const CommandLine& line;
  const Profile& profile;
  LoadPlan plan;
  /// Over the air, what the profile would change of the parameters that decide reach: left as
  /// the network has them, unless --with-network.
  std::vector<Change> kept;
  int stage = 0;
  std::size_t sets_at = 0;               // the first set's line
  std::size_t read_backs_at = 0;         // the first read back's line
  std::vector<std::size_t> read_back_of; // for each read back, its change

  std::vector<ToolLine> next(const std::vector<Answer>& answers);
  void keep_reach();
};

void LoadSession::keep_reach() {
  std::vector<Change> changes;
  for (Change& change : plan.changes) {
    if (!decides_reach(change.name)) {
      changes.push_back(std::move(change));
      continue;
    }
    plan.skipped.push_back(change.name);
    kept.push_back(std::move(change));
  }
  plan.changes = std::move(changes);
}

std::vector<ToolLine> LoadSession::next(const std::vector<Answer>& answers) {
  const RunOptions& options = line.options;
  std::vector<ToolLine> lines;
  ++stage;
  if (stage == 1) {
    plan = plan_load(profile, answers[0], {answers.begin() + 1, answers.end()}, line.force);
    if (options.target.remote && !line.with_network) keep_reach();
    if (line.check) return {};
    sets_at = answers.size();
    for (const Change& change : plan.changes)
      lines.push_back(load_line(options, change.name, change.to));
  } else if (stage == 2) {
    read_backs_at = answers.size();
    for (std::size_t i = 0; i < plan.changes.size(); ++i) {
      if (!answered_ok(answers[sets_at + i])) continue;
      read_back_of.push_back(i);
      lines.push_back(load_line(options, plan.changes[i].name, {}));
    }
    // Nothing taken, nothing to save.
    if (!lines.empty() && !line.no_write) lines.push_back(load_line(options, "wr", {}));
  }
  return lines;
}

// What became of each change: set and read back, refused, or not reached.
std::vector<ChangeResult> change_results(const LoadSession& session, const RunResult& run) {
  std::vector<ChangeResult> results(session.plan.changes.size());
  if (session.line.check || session.stage < 2) return results;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Answer& set = run.answers[session.sets_at + i];
    results[i].sent = set.status != AnswerStatus::stopped;
    results[i].refused = refused_by_module(set);
  }
  for (std::size_t k = 0; k < session.read_back_of.size(); ++k) {
    const std::size_t line = session.read_backs_at + k;
    if (session.stage < 3 || line >= run.answers.size()) break;
    ChangeResult& result = results[session.read_back_of[k]];
    const Change& change = session.plan.changes[session.read_back_of[k]];
    const Answer& back = run.answers[line];
    result.read_back = answered_ok(back) ? back.value : std::string();
    result.set = answered_ok(back) && same_value(change.name, back.value, change.to);
  }
  return results;
}

int load_status(const LoadSession& session, const std::vector<ChangeResult>& results,
                int run_status) {
  if (run_status != exit_completed && run_status != exit_error_answer) return run_status;
  if (!session.plan.family_fault.empty()) return exit_usage;
  bool faults = run_status == exit_error_answer;
  for (const ChangeResult& result : results)
    faults = faults || (result.sent && !result.set);
  if (faults) return exit_error_answer;
  return session.line.check && !session.plan.changes.empty() ? exit_refused : exit_completed;
}

} // namespace

int load_profile(const CommandLine& line, SerialLink& link, const Profile& profile) {
  LoadSession session{line, profile, {}, {}, 0, 0, 0, {}};
  std::vector<ToolLine> reads = {load_line(line.options, "hv", {})};
  for (const ProfileSetting& setting : profile.settings)
    reads.push_back(load_line(line.options, setting.name, {}));
  RunOptions options = line.options;
  options.wait_for_answers = true;
  const RunResult run =
      run_tool(link, options, std::move(reads), AtcnEcho::hidden,
               [&session](const std::vector<Answer>& answers) { return session.next(answers); });
  if (session.stage == 0) return run.status; // the reads did not all come
  const std::vector<ChangeResult> results = change_results(session, run);
  const int status = load_status(session, results, run.status);
  if (!session.plan.family_fault.empty()) {
    say_after_run(session.plan.family_fault + "\n");
    return status;
  }
  for (const Change& change : session.kept) {
    say_after_run("Kept " + change.name + " as the network has it, " + change.from +
                  " (the profile's " + change.to +
                  "): it decides reach - give --with-network to set it too\n");
  }
  report_load(session.plan, results, line.check);
  if (line.options.json_output) {
    return print_output(load_json(session.plan, results, line.check), status);
  }
  if (line.check) return print_output(change_lines(session.plan, results, true), status);
  return status;
}
