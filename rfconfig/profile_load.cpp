/*
 * Loads a profile in one run of run_tool(), whose follow-up, LoadSession::next(), builds each
 * round of lines from the answers so far: after the reads come the sets, then the read backs and
 * the write. LoadSession notes the line of each set and read back, so that change_results() can
 * find their answers once the run is over. load_status() makes the exit status from those results,
 * and load_profile() reports them. A run that ends during the reads still gets a plan and a
 * report.
 */
#include "rfconfig/profile_load.h"

#include <cstdio>
#include <iterator>

#include "base/exit_status.h"
#include "catalog/catalog.h"
#include "catalog/order.h"
#include "output/output.h"
#include "rfconfig/profile_plan.h"
#include "rfconfig/profile_report.h"
#include "tool/run.h"

namespace {

// Every request of a load waits with the others: in API mode nothing applies before the AC
// that closes the session, so the module never runs half a profile.
ToolLine load_line(const RunOptions& options, const std::string& name, const std::string& value) {
  Request request = make_request(name, value, Effect::at_the_end);
  request.target = options.target;
  // An empty value makes the line a read: the name id alone gives "atid", with the value 3332 it
  // gives "atid3332".
  return {std::move(request), "at" + name + value + "\r\n", name, {}};
}

// Where the load stands, from one follow-up to the next.
struct LoadSession {
  const CommandLine& line;
  const ConfigOptions& own;
  const Profile& profile;
  LoadPlan plan;
  // 0 while the reads are under way, then raised by each next(): 1 asks for the sets, 2 for the
  // read backs, and 3 for nothing, which closes the session.
  int stage = 0;
  std::vector<std::size_t> set_line_of;  // for each change, its set's line (none: not sent)
  std::size_t read_backs_at = 0;         // the first read back's line
  std::vector<std::size_t> read_back_of; // for each read back, its change

  void make_plan(const std::vector<Answer>& answers);
  std::vector<ToolLine> next(const std::vector<Answer>& answers);
};

// The largest std::size_t, so it fails the bounds test in change_results() and never picks an
// answer.
constexpr std::size_t no_line = static_cast<std::size_t>(-1);

void LoadSession::make_plan(const std::vector<Answer>& answers) {
  // The HV read comes first; the run gives an answer for every line, sent or not.
  const std::vector<Answer> values(std::next(answers.begin()), answers.end());
  const ValueCarriage carriage =
      line.options.protocol->binary_input ? ValueCarriage::as_it_is : ValueCarriage::command_line;
  plan = plan_load(profile, answers.front(), values, {own.family, carriage});
  set_line_of.assign(plan.changes.size(), no_line);
}

std::vector<ToolLine> LoadSession::next(const std::vector<Answer>& answers) {
  const RunOptions& options = line.options;
  std::vector<ToolLine> lines;
  ++stage;
  if (stage == 1) {
    make_plan(answers);
    // The plan is made by now; returning no lines closes the session with nothing set.
    if (own.mode == LoadMode::check) return {};
    for (std::size_t i = 0; i < plan.changes.size(); ++i) {
      const Change& change = plan.changes[i];
      if (!change.sendable) continue;
      // The run appends these lines after those already answered, so their places are known
      // beforehand. With 5 answers in and three changes, the second not sendable, set_line_of
      // becomes 5, no_line, 6.
      set_line_of[i] = answers.size() + lines.size();
      lines.push_back(load_line(options, change.name, change.to));
    }
  } else if (stage == 2) {
    read_backs_at = answers.size();
    for (std::size_t i = 0; i < plan.changes.size(); ++i) {
      if (set_line_of[i] == no_line || !answered_ok(answers[set_line_of[i]])) continue;
      read_back_of.push_back(i);
      lines.push_back(load_line(options, plan.changes[i].name, {}));
    }
    // Nothing taken, nothing to save.
    if (!lines.empty() && !own.no_write) {
      // Goes after the read backs. One set taken is enough for it, even when others were refused.
      lines.push_back(load_line(options, lower_letters(command_for(CommandUse::write)), {}));
    }
  }
  return lines;
}

ChangeResult::Fate fate_of_set(const Answer& set) {
  using Fate = ChangeResult::Fate;
  if (answered_ok(set)) return Fate::taken;
  if (refused_by_module(set)) return Fate::refused;
  // A stopped answer counts as a set not sent; whatever else is neither OK nor a refusal counts as
  // no answer.
  return set.status == AnswerStatus::stopped ? Fate::not_sent : Fate::no_answer;
}

// What became of each change: taken (and read back), refused, unanswered, or not sent.
std::vector<ChangeResult> change_results(const LoadSession& session, const RunResult& run) {
  const std::vector<Change>& changes = session.plan.changes;
  std::vector<ChangeResult> results(changes.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::size_t set = session.set_line_of[i];
    if (session.own.mode == LoadMode::check) {
      results[i].fate = ChangeResult::Fate::planned;
    } else if (!changes[i].sendable) {
      results[i].fate = ChangeResult::Fate::unsendable;
    } else if (set < run.answers.size()) {
      results[i].fate = fate_of_set(run.answers[set]);
    }
  }
  for (std::size_t k = 0; k < session.read_back_of.size(); ++k) {
    const std::size_t line = session.read_backs_at + k;
    // A read back that failed leaves the result as its set made it: the fate stays taken, without
    // a value read back.
    if (line >= run.answers.size() || !answered_ok(run.answers[line])) continue;
    ChangeResult& result = results[session.read_back_of[k]];
    result.read_back = true;
    result.read_back_value = run.answers[line].value;
  }
  return results;
}

// A run that ended otherwise than completed or with an error answer keeps its status, whatever the
// results. Next comes a family fault, then a change that failed, and last the exit_refused of a
// --check that found differences.
int load_status(const LoadSession& session, const std::vector<ChangeResult>& results,
                int run_status) {
  if (run_status != exit_completed && run_status != exit_error_answer) return run_status;
  if (!session.plan.family_fault.empty()) return exit_usage;
  bool faults = run_status == exit_error_answer;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ChangeResult& result = results[i];
    const Change& change = session.plan.changes[i];
    // A planned change was never sent, so under --check it is no fault.
    if (result.fate != ChangeResult::Fate::planned && !result.holds(change.name, change.to))
      faults = true;
  }
  if (faults) return exit_error_answer;
  return session.own.mode == LoadMode::check && !session.plan.changes.empty() ? exit_refused
                                                                              : exit_completed;
}

} // namespace

int load_profile(const CommandLine& line, const ConfigOptions& own, SerialLink& link,
                 const Profile& profile) {
  LoadSession session{line, own, profile, {}, 0, {}, 0, {}};
  std::vector<ToolLine> reads = {
      load_line(line.options, lower_letters(command_for(CommandUse::hardware_version)), {})};
  for (const ProfileSetting& setting : profile.settings)
    reads.push_back(load_line(line.options, setting.name, {}));
  RunOptions options = line.options;
  // The plan and the read backs are both decided from earlier answers, so this is set whatever the
  // caller's options say.
  options.wait_for_answers = true;
  const RunResult run =
      run_tool(link, options, std::move(reads), AtcnEcho::hidden,
               [&session](const std::vector<Answer>& answers) { return session.next(answers); });
  // The reads did not all come: the plan of what did, for the report.
  if (session.stage == 0) session.make_plan(run.answers);
  const std::vector<ChangeResult> results = change_results(session, run);
  const int status = load_status(session, results, run.status);
  if (status == exit_usage) say_after_run(session.plan.family_fault + "\n");
  report_load(session.plan, results, own.mode);
  // Tested before --check, so that with both the JSON summary takes the place of the change lines.
  if (json_wanted(line.options, status)) {
    return print_output(load_json(session.plan, results, own.mode), status);
  }
  if (own.mode == LoadMode::check) {
    return print_output(change_lines(session.plan, results, LoadMode::check), status);
  }
  return status;
}
