/*
 * Changes values on a whole network in stages, so that no module applies them before those taking
 * part have queued them, read them back and, unless --no-write is given, saved them. run_network()
 * hands the answers so far to SetSession::next(), which judges the batch last sent, records the
 * outcome in each Place and returns the next batch. The nodes apply first and the local module
 * last, since they are reached through it; a second discovery then shows which followed.
 * report_set() and report_check() turn the session into text, JSON and an exit status.
 */
#include "rfnet/network_set.h"

#include <algorithm>

#include "base/exit_status.h"
#include "output/json.h"
#include "output/output.h"
#include "rfconfig/profile_plan.h"
#include "rfnet/net_run.h"
#include "tool/every_node.h"

namespace {

// Names the batch that is under way: next() reads its answers by this stage and then moves on. The
// order here is the order of the run, except that --no-write skips write.
enum class Stage { discover, read, queue, read_back, write, apply, apply_local, rediscover, done };

// A failed answer that is not a refusal by the module counts as no_answer.
enum class Fault { none, no_answer, refused };

// A module in the change, and what became of it.
struct Place {
  Member member;
  std::vector<std::string> before; // its values at the start, one for each assignment
  Fault fault = Fault::none;
  std::string why;       // what it did not take, for the report
  bool queued = false;   // took a set: its old values go back if the change stops
  bool written = false;  // took the WR
  bool applied = false;  // took the AC
  bool followed = false; // the discovery on the new values found it
};

// One line of a batch: whose it is, which value, and whether it puts an old value back.
struct BatchLine {
  std::size_t place;
  std::size_t value;
  bool put_back;
};

// Marks a batch line that carries no assignment: a WR, an AC or the second discovery.
constexpr std::size_t no_value = static_cast<std::size_t>(-1);

// The state kept between calls of next(). It refers to the caller's options and values, which must
// outlive the run.
struct SetSession {
  const CommandLine& line;
  const NetOptions& own;
  const std::vector<Assignment>& values;
  std::vector<Place> places; // the nodes by address, then the local module
  Stage stage = Stage::discover;
  // Index of the batch's first answer among all the answers of the run.
  std::size_t batch_at = 0;
  // Runs in step with the lines sent: batch[i] is answered by answers[batch_at + i]. A line sent
  // without an entry here would shift the answers after it onto the wrong module.
  std::vector<BatchLine> batch;
  bool stopped = false; // the change stopped before anything applied
  std::size_t found_after = 0;

  std::vector<ToolLine> next(const std::vector<Answer>& answers);

private:
  void add(std::vector<ToolLine>& lines, BatchLine of, ToolLine tool_line);
  void fail(Place& place, const Answer& answer, const std::string& what);
  bool may_go_on() const;
  void put_back(std::vector<ToolLine>& lines, std::size_t place);
  std::vector<ToolLine> stop(std::vector<ToolLine> lines);
  std::vector<ToolLine> start(Stage stage_now, std::vector<ToolLine> lines, std::size_t at);
};

bool good(const Place& place) { return place.fault == Fault::none; }

void SetSession::add(std::vector<ToolLine>& lines, BatchLine of, ToolLine tool_line) {
  // The module's name is put over its first line in a row, so the transcript shows one heading for
  // a group of lines.
  const bool first = batch.empty() || batch.back().place != of.place;
  lines.push_back(std::move(tool_line));
  if (first) head_lines(lines, lines.size() - 1, places[of.place].member);
  batch.push_back(of);
}

void SetSession::fail(Place& place, const Answer& answer, const std::string& what) {
  // The first fault stays, as it is the one that explains why the module dropped out.
  if (!good(place)) return;
  place.fault = refused_by_module(answer) ? Fault::refused : Fault::no_answer;
  place.why = what + (refused_by_module(answer) ? ": refused" : ": no answer");
}

// Whether the change goes on after a stage: every module took it, or with --partial the local
// module and at least one node did.
bool SetSession::may_go_on() const {
  const bool all = std::all_of(places.begin(), places.end(), good);
  if (all) return true;
  // The local module is the last place. With --partial and three nodes, two may fail and the
  // change goes on with the third; if the local module fails, it stops.
  if (!own.partial || !good(places.back())) return false;
  return std::any_of(places.begin(), places.end() - 1, good);
}

// The old values queued again on `place` (and saved again when its WR went): a value left
// queued would apply with the module's next AC.
void SetSession::put_back(std::vector<ToolLine>& lines, std::size_t place) {
  Place& it = places[place];
  // Nothing was taken, so there is nothing to undo. Where something was, the old values are
  // complete, because sets go out just to modules whose reads all succeeded.
  if (!it.queued) return;
  for (std::size_t k = 0; k < values.size(); ++k)
    add(lines, {place, k, true}, set_line(it.member.target, values[k].name, it.before[k]));
  // The WR saved the new values, so a second one has to follow the old values to save those
  // instead.
  if (it.written)
    add(lines, {place, no_value, true}, action_line(it.member.target, "wr", Effect::at_the_end));
  // Cleared so that a later stage or stop() does not put the same values back twice.
  it.queued = false;
}

std::vector<ToolLine> SetSession::stop(std::vector<ToolLine> lines) {
  // Reached before any AC has gone out, so queueing the old values is enough to undo the change.
  // batch_at is left as it was: next() passes over put-back lines before it looks up an answer.
  stopped = true;
  for (std::size_t p = 0; p < places.size(); ++p)
    put_back(lines, p);
  stage = Stage::done;
  return lines;
}

std::vector<ToolLine> SetSession::start(Stage stage_now, std::vector<ToolLine> lines,
                                        std::size_t at) {
  stage = stage_now;
  batch_at = at;
  // An empty batch ends the run, so the session is marked as done whatever stage was asked for.
  if (lines.empty()) stage = Stage::done;
  return lines;
}

std::vector<ToolLine> SetSession::next(const std::vector<Answer>& answers) {
  // What the batch before gave, and the places that dropped out with it.
  std::vector<BatchLine> last;
  // Leaves batch empty for the lines that add() is about to record.
  last.swap(batch);
  const std::size_t at = batch_at;
  std::vector<ToolLine> lines;
  if (stage == Stage::discover) {
    for (const NdRecord& node : discovered(answers.front()))
      places.push_back({node_member(node), {}, Fault::none, {}, false, false, false, false});
    // No node was found: places stays empty, and set_network() returns the run's status without a
    // report.
    if (places.empty()) return start(Stage::done, {}, 0);
    // The local module must come last: may_go_on(), the apply_local step and the reports all take
    // places.back() to be it.
    places.push_back({local_member(), {}, Fault::none, {}, false, false, false, false});
    for (std::size_t p = 0; p < places.size(); ++p) {
      // The old values are read first, both for --check to compare and for put_back() to restore.
      // Two nodes, the local module and two values make six reads.
      places[p].before.resize(values.size());
      for (std::size_t k = 0; k < values.size(); ++k)
        add(lines, {p, k, false}, read_line(places[p].member.target, values[k].name));
    }
    return start(Stage::read, std::move(lines), answers.size());
  }
  for (std::size_t i = 0; i < last.size(); ++i) {
    const BatchLine& of = last[i];
    // The answers to put-back lines are not judged; their module has already dropped out or the
    // change has stopped.
    if (of.put_back) continue;
    Place& place = places[of.place];
    const Answer& answer = answers[at + i];
    const std::string name = of.value == no_value ? "" : values[of.value].name;
    if (stage == Stage::read) {
      if (answered_ok(answer)) {
        place.before[of.value] = answer.value;
      } else {
        fail(place, answer, "the read of " + name);
      }
    } else if (stage == Stage::queue) {
      if (answered_ok(answer)) {
        // One set taken is enough: even if the module refuses the next value, this one is queued
        // and has to be put back.
        place.queued = true;
      } else {
        fail(place, answer, name + "=" + values[of.value].value);
      }
    } else if (stage == Stage::read_back) {
      if (!answered_ok(answer)) {
        fail(place, answer, "the read back of " + name);
      } else if (!same_value(name, answer.value, values[of.value].value)) {
        // The module answered but holds something other than what was asked, which counts as a
        // refusal.
        place.fault = Fault::refused;
        place.why = name + " reads back " + json_string(answer.value);
      }
    } else if (stage == Stage::write) {
      if (answered_ok(answer)) {
        place.written = true;
      } else {
        fail(place, answer, "atwr");
      }
    } else if (stage == Stage::apply || stage == Stage::apply_local) {
      if (answered_ok(answer)) {
        place.applied = true;
      } else {
        fail(place, answer, "atac");
      }
    } else if (stage == Stage::rediscover) {
      // This batch is a single discovery, so its one answer is matched against all the places by
      // target.
      for (const NdRecord& node : answer.nodes) {
        for (Place& each : places) {
          if (same_target(each.member.target, node_target(node))) each.followed = true;
        }
        ++found_after;
      }
    }
  }
  // --check ends here, ahead of may_go_on(), so a module that gave no value does not keep the
  // others from being compared. Nothing has been queued yet.
  if (stage == Stage::read && own.check) return start(Stage::done, {}, 0);
  // Once an AC has gone out, the change can no longer be stopped by queueing old values; from then
  // on a fault is just recorded for the report.
  const bool before_apply = stage == Stage::read || stage == Stage::queue ||
                            stage == Stage::read_back || stage == Stage::write;
  if (before_apply && !may_go_on()) return stop({});
  // --partial: the values queued on a module that dropped out go back.
  for (std::size_t p = 0; before_apply && p < places.size(); ++p) {
    if (!good(places[p])) put_back(lines, p);
  }
  // Answers pile up over the run, so the next batch's first answer lands at this index. With two
  // nodes, the local module and one value: discovery 0, reads 1 to 3, sets 4 to 6, read backs 7 to
  // 9, WR 10 to 12, the nodes' AC 13 and 14, the local AC 15, the discovery 16.
  const std::size_t from = answers.size();
  // Calls lines_of for the places still without a fault, leaving out the local module when
  // with_local is false.
  const auto each_good = [&](bool with_local, const auto& lines_of) {
    for (std::size_t p = 0; p < places.size(); ++p) {
      if (good(places[p]) && (with_local || !is_local(places[p].member))) lines_of(p);
    }
  };
  // The case names the stage whose answers were just judged, and its body builds the batch that
  // follows.
  switch (stage) {
  case Stage::read:
    each_good(true, [&](std::size_t p) {
      for (std::size_t k = 0; k < values.size(); ++k)
        add(lines, {p, k, false},
            set_line(places[p].member.target, values[k].name, values[k].value));
    });
    return start(Stage::queue, std::move(lines), from);
  // Asks for the values again before anything is saved or applied, while putting them back is
  // still possible.
  case Stage::queue:
    each_good(true, [&](std::size_t p) {
      for (std::size_t k = 0; k < values.size(); ++k)
        add(lines, {p, k, false}, read_line(places[p].member.target, values[k].name));
    });
    return start(Stage::read_back, std::move(lines), from);
  case Stage::read_back:
    if (!own.no_write) {
      each_good(true, [&](std::size_t p) {
        add(lines, {p, no_value, false},
            action_line(places[p].member.target, "wr", Effect::at_the_end));
      });
      return start(Stage::write, std::move(lines), from);
    }
    // With --no-write there is nothing to save, so the read back leads straight to the AC.
    [[fallthrough]];
  case Stage::write:
    // Every node first: the local module moves last, once they all have.
    each_good(false, [&](std::size_t p) {
      add(lines, {p, no_value, false}, action_line(places[p].member.target, "ac", Effect::at_once));
    });
    return start(Stage::apply, std::move(lines), from);
  // The local module moves even if a node failed its AC: the nodes that did apply are on the new
  // values, and it has to join them.
  case Stage::apply:
    add(lines, {places.size() - 1, no_value, false}, action_line(Target{}, "ac", Effect::at_once));
    return start(Stage::apply_local, std::move(lines), from);
  case Stage::apply_local:
    // Added by hand and not through add(), which would head it with the local module's name. The
    // batch entry is still needed, so that the loop above reads its answer.
    lines.push_back(discovery_line());
    lines.back().heading = "The network on the new values";
    batch.push_back({places.size() - 1, no_value, false});
    return start(Stage::rediscover, std::move(lines), from);
  default: return start(Stage::done, {}, 0);
  }
}

std::string change_line(const std::string& name, const std::string& from, const std::string& to) {
  return name + ": " + json_string(from) + " -> " + json_string(to) + "\n";
}

// --check: what would change on each module, as rfconfig --check shows it; `status` when a
// module gave no values to hold.
int report_check(const SetSession& session, int status) {
  std::string text;
  bool differs = false;
  for (const Place& place : session.places) {
    // Such a module may have some of its old values empty, so comparing it would show false
    // changes; set_network() has already named it.
    if (!good(place)) continue;
    std::string changes;
    for (std::size_t k = 0; k < session.values.size(); ++k) {
      const Assignment& value = session.values[k];
      if (!same_value(value.name, place.before[k], value.value))
        changes += change_line(value.name, place.before[k], value.value);
    }
    if (changes.empty()) continue;
    differs = true;
    text += member_name(place.member) + "\n" + changes;
  }
  // Differences raise the status just from exit_completed; an exit_no_answer passed in stays.
  if (status == exit_completed && differs) status = exit_refused;
  return print_output(text, status);
}

std::string fate(const Place& place, const SetSession& session) {
  // The order of the tests matters: when the change was stopped, the module at fault reads "did
  // not take" and the others "unchanged". A run broken off before Stage::done gives "unchanged"
  // too.
  if (!good(place) && !place.applied) return "did not take";
  if (session.stopped || session.stage != Stage::done) return "unchanged";
  if (is_local(place.member)) return place.applied ? "applied" : "did not take";
  return place.followed ? "followed" : "did not follow";
}

std::string set_json(const SetSession& session) {
  std::string nodes;
  for (const Place& place : session.places) {
    if (is_local(place.member)) continue;
    nodes += (nodes.empty() ? "" : ",") + json_string(address_text(place.member.target)) + ":" +
             json_string(fate(place, session));
  }
  // The change counts as applied when the local module took its AC, whatever became of single
  // nodes.
  const bool applied = !session.places.empty() && session.places.back().applied;
  return std::string("{\"applied\":") + (applied ? "true" : "false") + ",\"nodes\":{" + nodes +
         "},\"local\":" +
         json_string(session.places.empty() ? "unchanged" : fate(session.places.back(), session)) +
         "}\n";
}

int report_set(const SetSession& session, int run_status) {
  std::string text;
  bool silent = false;
  bool refused = false;
  std::size_t nodes = 0;
  std::size_t followed = 0;
  for (const Place& place : session.places) {
    if (!good(place)) {
      text += member_name(place.member) + " did not take " + assignments_text(session.values) +
              " - " + place.why + "\n";
      silent = silent || place.fault == Fault::no_answer;
      refused = refused || place.fault == Fault::refused;
    }
    // From here on just the nodes that took their AC are counted, as the others were not expected
    // on the new values.
    if (is_local(place.member) || !place.applied) continue;
    ++nodes;
    if (place.followed) {
      ++followed;
    } else {
      // A node that is not found again weighs as much as one that did not answer. With three nodes
      // applied and two found, the text says 3 nodes and 2 of them, and the status is
      // exit_no_answer.
      silent = true;
      text += member_name(place.member) +
              " did not follow: the discovery on the new values did not find it\n";
    }
  }
  if (session.stopped) {
    // The summary has three outcomes: put back, applied, or none at all when the local module did
    // not take its AC, where its own line above tells why.
    text += "Nothing was applied: each module's queued values were put back\n";
  } else if (session.places.back().applied) {
    text += assignments_text(session.values) + ": " + std::to_string(nodes) +
            (nodes == 1 ? " node" : " nodes") + " and the local module" +
            (session.own.no_write ? ", not saved (--no-write)" : "") +
            "; the discovery on the new values found " + std::to_string(followed) + " of them\n";
  }
  say_after_run(text);
  int status = run_status;
  if (status == exit_completed || status == exit_error_answer || status == exit_no_answer) {
    // Worked out anew from the places; silence outranks a refusal when both occurred.
    status = silent ? exit_no_answer : refused ? exit_error_answer : exit_completed;
  }
  if (session.line.options.json_output) return print_output(set_json(session), status);
  return status;
}

} // namespace

int set_network(const CommandLine& line, const NetOptions& own, SerialLink& link,
                const std::vector<Assignment>& values) {
  // The initialisers follow the order of the fields in SetSession, so a field added there needs
  // its place here.
  SetSession session{line, own, values, {}, Stage::discover, 0, {}, false, 0};
  const RunResult run =
      run_network(link, line, {discovery_line()},
                  [&session](const std::vector<Answer>& answers) { return session.next(answers); });
  const int status = every_node_status(run);
  // Without places there is no session to report, and report_set() relies on there being at least
  // one.
  if (session.places.empty()) return status;
  // A signal or a lost line: the transcript says how far it came.
  if (status != exit_completed && status != exit_error_answer && status != exit_no_answer)
    return status;
  if (own.check) {
    // A read that was refused counts here like one without an answer: either way there is no value
    // to compare, and the run ends with exit_no_answer.
    bool silent = false;
    for (const Place& place : session.places) {
      if (good(place)) continue;
      say_after_run(member_name(place.member) + " gave no value to hold: " + place.why + "\n");
      silent = true;
    }
    return report_check(session, silent ? exit_no_answer : exit_completed);
  }
  return report_set(session, status);
}
