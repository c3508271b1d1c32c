#include "rfnet/network_set.h"

#include <algorithm>
#include <functional>

#include "base/exit_status.h"
#include "output/json.h"
#include "output/output.h"
#include "rfconfig/profile_plan.h"
#include "rfnet/backup_update.h"
#include "rfnet/net_run.h"
#include "run/signals.h"
#include "tool/every_node.h"

namespace {

enum class Stage {
  discover,      // the look before the change
  read,          // each module's values before
  queue,         // the new values queued
  read_back,     // and read back
  write,         // WR
  apply,         // AC on every node
  apply_local,   // AC on the local module, last
  confirm,       // each node asked for the values, by its address, on the new values
  back_local,    // the local module back on the old values, for the look back
  look,          // a discovery on the old values
  look_read,     // each node still sought asked by its address on the old values
  forward_local, // the local module on the new values again
  put_back,      // after a signal: the queued values put back
  done
};

// A failed answer that is not a refusal by the module counts as no_answer.
enum class Fault { none, no_answer, refused };

// Where a node is once the change is over, as far as the run could tell.
enum class Fate { unknown, followed, old_values };

// A module in the change, and what became of it.
struct Place {
  Member member;
  std::vector<std::string> before; // its values at the start, one for each assignment
  Fault fault = Fault::none;
  std::string why;              // what it did not take, for the report
  bool set_sent = false;        // a set went to it: its old values go back if the change stops
  bool written = false;         // took the WR
  bool applied = false;         // took the AC
  bool ac_sent = false;         // an AC went to it: it may have moved, answered or not
  bool put_back_failed = false; // a put back got no answer: it may hold the values queued
  bool in_roster = false;       // a roster node that the look before the change did not find
  bool found_back = false;      // the look back found it on the old values: it moves now
  Fate fate = Fate::unknown;
  bool missed = false; // a value of this round's confirmation got no answer
  std::string answers; // a confirmation that read other values: what it read
};

// One line of a batch: whose it is, which value, and whether it puts an old value back.
struct BatchLine {
  std::size_t place;
  std::size_t value;
  bool put_back;
};

constexpr std::size_t no_value = static_cast<std::size_t>(-1);
constexpr std::size_t no_place = static_cast<std::size_t>(-1);
// The rounds of questions a node that gives no answer gets: the radio retries each already.
constexpr int confirm_rounds = 3;

constexpr const char* held_before_apply = "Stopping once the queued values are put back\n";
constexpr const char* held_in_apply = "Stopping once the local module is on the new values\n";

struct SetSession {
  const CommandLine& line;
  const NetOptions& own;
  const std::vector<Assignment>& values;
  const std::vector<BackupNode>& roster;
  std::vector<Place> places; // the nodes by address, then the local module
  Stage stage = Stage::discover;
  std::size_t batch_at = 0;
  std::vector<BatchLine> batch;
  DiscoveryPasses passes;
  DiscoveryPasses passes_back;
  bool looking_back = false; // the change's second round, for the nodes left behind
  bool stopped = false;      // the change stopped before anything applied
  bool signalled = false;    // a signal ended the change
  bool roster_short = false; // a roster node was not found, and the change did not go on
  int round = 0;
  int retry = 0; // the stage's lines sent again to the modules that gave no answer
  int put_back_round = 0;

  std::vector<ToolLine> next(const std::vector<Answer>& answers);

private:
  Place& local() { return places.back(); }
  bool working(const Place& place) const;
  void add(std::vector<ToolLine>& lines, BatchLine of, ToolLine tool_line);
  void fail(Place& place, const Answer& answer, const std::string& what);
  bool may_go_on() const;
  void put_back(std::vector<ToolLine>& lines, std::size_t place);
  void take(const BatchLine& of, const Answer& answer);
  void stage_lines(Stage of, std::vector<ToolLine>& lines, std::size_t place);
  std::vector<ToolLine> again_for_the_silent(const std::vector<bool>& were_good);
  std::vector<ToolLine> put_back_again();
  void take_found(const std::vector<NdRecord>& nodes);
  std::vector<ToolLine> after_discovery();
  std::vector<ToolLine>
  lines_of_each(bool with_local,
                const std::function<void(std::vector<ToolLine>&, std::size_t)>& lines_of);
  std::vector<ToolLine> confirm_lines();
  std::vector<ToolLine> local_lines(Stage stage_now, bool new_values);
  std::vector<ToolLine> look_back();
  std::vector<ToolLine> look_read_lines();
  std::vector<ToolLine> start_moving();
  std::vector<ToolLine> stop_for_signal();
  std::vector<ToolLine> stop(std::vector<ToolLine> lines);
  std::vector<ToolLine> finish();
  std::vector<ToolLine> start(Stage stage_now, std::vector<ToolLine> lines);
};

bool good(const Place& place) { return place.fault == Fault::none; }

// Whether a stage works on `place`: every module that is still in the change, or in the look
// back the nodes it found.
bool SetSession::working(const Place& place) const {
  if (!good(place)) return false;
  if (!looking_back) return !place.in_roster;
  return place.found_back;
}

void SetSession::add(std::vector<ToolLine>& lines, BatchLine of, ToolLine tool_line) {
  const bool first = batch.empty() || batch.back().place != of.place;
  lines.push_back(std::move(tool_line));
  if (first && of.place != no_place) head_lines(lines, lines.size() - 1, places[of.place].member);
  batch.push_back(of);
}

void SetSession::fail(Place& place, const Answer& answer, const std::string& what) {
  // The first fault stays, as it is the one that explains why the module dropped out.
  if (!good(place)) return;
  place.fault = refused_by_module(answer) ? Fault::refused : Fault::no_answer;
  place.why = what + (refused_by_module(answer) ? ": refused" : ": no answer");
}

// Whether the change goes on after a stage: every module took it, or with --partial the local
// module and at least one node did. In the look back, the nodes that took it go on.
bool SetSession::may_go_on() const {
  if (looking_back) return true;
  const auto in_change = [](const Place& place) { return !place.in_roster; };
  const bool all = std::all_of(places.begin(), places.end(), [&](const Place& place) {
    return !in_change(place) || good(place);
  });
  if (all) return true;
  if (!own.partial || !good(places.back())) return false;
  return std::any_of(places.begin(), places.end() - 1,
                     [&](const Place& place) { return in_change(place) && good(place); });
}

// The old values queued again on `place` (and saved again when its WR went): a value left
// queued would apply with the module's next AC. A set that got no answer may have been taken.
void SetSession::put_back(std::vector<ToolLine>& lines, std::size_t place) {
  Place& it = places[place];
  if (!it.set_sent || it.applied) return;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (it.before[k].empty()) continue; // never read: nothing was queued in its place either
    add(lines, {place, k, true}, set_line(it.member.target, values[k].name, it.before[k]));
  }
  if (it.written)
    add(lines, {place, no_value, true}, action_line(it.member.target, "wr", Effect::at_the_end));
  it.set_sent = false;
}

std::vector<ToolLine> SetSession::start(Stage stage_now, std::vector<ToolLine> lines) {
  stage = lines.empty() ? Stage::done : stage_now;
  if (stage == Stage::done) release_signals();
  return lines;
}

std::vector<ToolLine> SetSession::stop(std::vector<ToolLine> lines) {
  stopped = true;
  for (std::size_t p = 0; p < places.size(); ++p)
    put_back(lines, p);
  return start(Stage::put_back, std::move(lines));
}

// A signal before the apply puts every queued value back; from the first apply on, the
// local module goes on to the new values first (forward again, in the look back).
std::vector<ToolLine> SetSession::stop_for_signal() {
  signalled = true;
  switch (stage) {
  case Stage::queue:
  case Stage::read_back:
  case Stage::write:
    if (!looking_back) return stop({});
    [[fallthrough]];
  case Stage::back_local:
  case Stage::look:
  case Stage::look_read:
  case Stage::read: {
    if (!looking_back) return start(Stage::done, {});
    std::vector<ToolLine> lines;
    for (std::size_t p = 0; p + 1 < places.size(); ++p)
      put_back(lines, p);
    std::vector<ToolLine> forward = local_lines(Stage::forward_local, true);
    lines.insert(lines.end(), forward.begin(), forward.end());
    return start(Stage::forward_local, std::move(lines));
  }
  case Stage::apply:
    return local_lines(looking_back ? Stage::forward_local : Stage::apply_local, true);
  default: return start(Stage::done, {});
  }
}

void SetSession::take(const BatchLine& of, const Answer& answer) {
  Place& place = places[of.place];
  const std::string name = of.value == no_value ? "" : values[of.value].name;
  switch (stage) {
  case Stage::read:
    if (answered_ok(answer)) {
      place.before[of.value] = answer.value;
    } else {
      fail(place, answer, "the read of " + name);
    }
    break;
  case Stage::queue:
    place.set_sent = true;
    if (!answered_ok(answer)) fail(place, answer, name + "=" + values[of.value].value);
    break;
  case Stage::read_back:
    if (!answered_ok(answer)) {
      fail(place, answer, "the read back of " + name);
    } else if (!same_value(name, answer.value, values[of.value].value)) {
      place.fault = Fault::refused;
      place.why = name + " reads back " + json_string(answer.value);
    }
    break;
  case Stage::write:
    if (answered_ok(answer)) {
      place.written = true;
    } else {
      fail(place, answer, "atwr");
    }
    break;
  case Stage::apply:
  case Stage::apply_local:
    place.ac_sent = true;
    if (answered_ok(answer)) {
      place.applied = true;
    } else {
      fail(place, answer, "atac");
    }
    break;
  case Stage::confirm:
    if (!answered_ok(answer)) {
      place.missed = true; // asked again, every value
      place.fate = Fate::unknown;
    } else if (!same_value(name, answer.value, values[of.value].value)) {
      place.fate = Fate::unknown;
      place.answers += " " + name + "=" + answer.value;
    } else if (!place.missed && place.answers.empty()) {
      place.fate = Fate::followed;
    }
    break;
  case Stage::look_read:
    if (answered_ok(answer)) place.found_back = true;
    break;
  default: break;
  }
}

// The nodes a look found; nodes new to the change join it, sorted by address, before the
// local module.
void SetSession::take_found(const std::vector<NdRecord>& nodes) {
  Place local_place = std::move(places.back());
  places.pop_back();
  for (const NdRecord& node : nodes) {
    const Target target = node_target(node);
    const auto known = std::find_if(places.begin(), places.end(), [&](const Place& place) {
      return same_target(place.member.target, target);
    });
    if (known != places.end()) {
      known->in_roster = false;
      if (looking_back) known->found_back = true;
      continue;
    }
    Place place;
    place.member = node_member(node);
    place.before.resize(values.size());
    place.found_back = looking_back;
    places.push_back(std::move(place));
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return a.member.target.address64 < b.member.target.address64;
  });
  places.push_back(std::move(local_place));
}

std::vector<ToolLine> SetSession::lines_of_each(
    bool with_local, const std::function<void(std::vector<ToolLine>&, std::size_t)>& lines_of) {
  std::vector<ToolLine> lines;
  for (std::size_t p = 0; p < places.size(); ++p) {
    if (working(places[p]) && (with_local || !is_local(places[p].member))) lines_of(lines, p);
  }
  return lines;
}

// The values on each node that applied them and is not confirmed yet, asked by its address.
std::vector<ToolLine> SetSession::confirm_lines() {
  std::vector<ToolLine> lines;
  for (std::size_t p = 0; p + 1 < places.size(); ++p) {
    Place& place = places[p];
    if (!(place.applied || place.ac_sent) || place.fate == Fate::followed || !place.answers.empty())
      continue;
    if (looking_back && !place.found_back) continue;
    place.fate = Fate::unknown; // whatever it was, it has applied the values: it is asked now
    place.missed = false;
    for (std::size_t k = 0; k < values.size(); ++k)
      add(lines, {p, k, false}, read_line(place.member.target, values[k].name));
  }
  ++round;
  return start(Stage::confirm, std::move(lines));
}

// The local module on the new values or back on the old ones, at once and not saved: its
// saved values are the new ones already.
std::vector<ToolLine> SetSession::local_lines(Stage stage_now, bool new_values) {
  std::vector<ToolLine> lines;
  const std::size_t at = places.size() - 1;
  if (stage_now == Stage::apply_local) {
    add(lines, {at, no_value, false}, action_line(Target{}, "ac", Effect::at_once));
  } else {
    for (std::size_t k = 0; k < values.size(); ++k) {
      ToolLine set =
          set_line(Target{}, values[k].name, new_values ? values[k].value : local().before[k]);
      set.request.apply = true;
      add(lines, {at, k, false}, std::move(set));
    }
  }
  lines.front().heading = new_values ? "The local module, on the new values"
                                     : "The local module, back on the old values";
  if (stage_now == Stage::apply_local) lines.front().heading = member_name(local().member);
  return start(stage_now, std::move(lines));
}

// Whether a node may be on the old values still: one not confirmed, a roster node not found,
// or one that the look before the change could have missed on a channel that loses frames.
std::vector<ToolLine> SetSession::look_back() {
  const bool unconfirmed = std::any_of(places.begin(), places.end() - 1, [](const Place& place) {
    return place.fate != Fate::followed;
  });
  if (!unconfirmed && passes.known_missed == 0) return finish();
  looking_back = true;
  // The look on the old values goes on from what the look before the change learnt of the
  // channel: one pass that finds nothing is enough where that one was sure of its finds.
  passes_back.least = 1;
  passes_back.known_asked = passes.known_asked;
  passes_back.known_missed = passes.known_missed;
  passes_back.empty_in_a_row = passes.empty_in_a_row;
  hold_signals(held_in_apply);
  say_after_run(std::string(unconfirmed ? "Not every node is confirmed"
                                        : "The channel lost discovery answers") +
                ": looking for nodes left on the old values\n");
  return local_lines(Stage::back_local, false);
}

// The nodes sought that the discovery on the old values did not find, asked by address.
std::vector<ToolLine> SetSession::look_read_lines() {
  std::vector<ToolLine> lines;
  for (std::size_t p = 0; p + 1 < places.size(); ++p) {
    const Place& place = places[p];
    if (place.fate == Fate::followed || place.found_back) continue;
    add(lines, {p, 0, false}, read_line(place.member.target, values[0].name));
  }
  return lines;
}

// The nodes the look back found go through the change as the others did, with no hold on the
// others: what one does not take, it leaves on the old values.
std::vector<ToolLine> SetSession::start_moving() {
  for (std::size_t p = 0; p + 1 < places.size(); ++p) {
    Place& place = places[p];
    if (!place.found_back) continue;
    place.fate = Fate::old_values;
    place.fault = Fault::none;
    place.why.clear();
    place.set_sent = place.written = place.applied = place.ac_sent = false;
    place.put_back_failed = false; // found on the old values: its put back is superseded
    place.answers.clear();
  }
  round = 0;
  std::vector<ToolLine> lines;
  for (std::size_t p = 0; p + 1 < places.size(); ++p) {
    if (!working(places[p])) continue;
    for (std::size_t k = 0; k < values.size(); ++k)
      add(lines, {p, k, false}, read_line(places[p].member.target, values[k].name));
  }
  if (lines.empty()) return local_lines(Stage::forward_local, true);
  return start(Stage::read, std::move(lines));
}

std::vector<ToolLine> SetSession::finish() {
  release_signals();
  return start(Stage::done, {});
}

// After the look before the change: the roster held against it, then each module's values read.
std::vector<ToolLine> SetSession::after_discovery() {
  std::vector<NdRecord> nodes = nodes_by_address(passes);
  if (nodes.empty() && roster.empty()) return start(Stage::done, {});
  Place local_place;
  local_place.member = local_member();
  places.push_back(std::move(local_place));
  take_found(nodes);
  std::string absent;
  for (const BackupNode& node : roster) {
    NdRecord record;
    record.sh = node.address.substr(0, 8);
    record.sl = node.address.substr(8);
    const Target target = node_target(record);
    if (std::any_of(places.begin(), places.end(),
                    [&](const Place& place) { return same_target(place.member.target, target); }))
      continue;
    record.ni = node.ni;
    Place place;
    place.member = node_member(record);
    place.before.resize(values.size());
    place.in_roster = true;
    places.insert(places.end() - 1, std::move(place));
    absent += member_name(places[places.size() - 2].member) + " of the roster was not found by " +
              std::to_string(passes.done) + (passes.done == 1 ? " discovery\n" : " discoveries\n");
  }
  std::sort(places.begin(), places.end() - 1, [](const Place& a, const Place& b) {
    return a.member.target.address64 < b.member.target.address64;
  });
  if (!absent.empty()) {
    say_after_run(absent);
    if (!own.partial && !own.check) {
      roster_short = true;
      return start(Stage::done, {});
    }
  }
  for (std::size_t p = 0; p < places.size(); ++p)
    places[p].before.resize(values.size());
  return start(Stage::read, lines_of_each(true, [&](std::vector<ToolLine>& lines, std::size_t p) {
                 for (std::size_t k = 0; k < values.size(); ++k)
                   add(lines, {p, k, false}, read_line(places[p].member.target, values[k].name));
               }));
}

// The lines of stage `of` for `place`.
void SetSession::stage_lines(Stage of, std::vector<ToolLine>& lines, std::size_t place) {
  const Target& target = places[place].member.target;
  switch (of) {
  case Stage::read:
  case Stage::read_back:
    for (std::size_t k = 0; k < values.size(); ++k)
      add(lines, {place, k, false}, read_line(target, values[k].name));
    break;
  case Stage::queue:
    for (std::size_t k = 0; k < values.size(); ++k)
      add(lines, {place, k, false}, set_line(target, values[k].name, values[k].value));
    break;
  case Stage::write:
    add(lines, {place, no_value, false}, action_line(target, "wr", Effect::at_the_end));
    break;
  case Stage::apply:
    add(lines, {place, no_value, false}, action_line(target, "ac", Effect::at_once));
    break;
  default: break;
  }
}

// A module that gave no answer in this stage (its request or its answer lost on the air) is
// asked again, twice at most, before it counts as silent.
std::vector<ToolLine> SetSession::again_for_the_silent(const std::vector<bool>& were_good) {
  const bool retried_stage = stage == Stage::read || stage == Stage::queue ||
                             stage == Stage::read_back || stage == Stage::write ||
                             stage == Stage::apply;
  if (!retried_stage || retry >= 2) return {};
  std::vector<ToolLine> lines;
  for (std::size_t p = 0; p < places.size(); ++p) {
    Place& place = places[p];
    if (!were_good[p] || place.fault != Fault::no_answer || is_local(place.member)) continue;
    place.fault = Fault::none;
    place.why.clear();
    stage_lines(stage, lines, p);
  }
  if (!lines.empty()) ++retry;
  return lines;
}

// After a stop: the put back sent again to the modules that gave it no answer, twice at most.
std::vector<ToolLine> SetSession::put_back_again() {
  std::vector<ToolLine> lines;
  for (std::size_t p = 0; put_back_round < 2 && p < places.size(); ++p) {
    Place& place = places[p];
    if (!place.put_back_failed) continue;
    place.put_back_failed = false;
    place.set_sent = true;
    put_back(lines, p);
  }
  ++put_back_round;
  if (lines.empty()) return finish();
  return start(Stage::put_back, std::move(lines));
}

std::vector<ToolLine> SetSession::next(const std::vector<Answer>& answers) {
  std::vector<BatchLine> last;
  last.swap(batch);
  const std::size_t at = batch_at;
  batch_at = answers.size();
  if (stage == Stage::discover || stage == Stage::look) {
    DiscoveryPasses& look = stage == Stage::look ? passes_back : passes;
    const bool again = take_pass(look, answers.back()) && caught_signal() == 0;
    if (again) {
      batch.push_back({no_place, no_value, false});
      std::vector<ToolLine> lines = {discovery_line()};
      if (stage == Stage::look) lines.front().heading = "The network on the old values";
      return lines;
    }
    if (stage == Stage::discover) return after_discovery();
    take_found(nodes_by_address(passes_back));
    if (caught_signal() != 0) return stop_for_signal();
    std::vector<ToolLine> lines = look_read_lines();
    if (lines.empty()) return start_moving();
    return start(Stage::look_read, std::move(lines));
  }
  std::vector<bool> were_good(places.size());
  for (std::size_t p = 0; p < places.size(); ++p)
    were_good[p] = good(places[p]);
  for (std::size_t i = 0; i < last.size(); ++i) {
    if (last[i].place == no_place) continue;
    if (last[i].put_back) {
      if (!answered_ok(answers[at + i])) places[last[i].place].put_back_failed = true;
      continue;
    }
    take(last[i], answers[at + i]);
  }
  if (stage == Stage::put_back) return put_back_again();
  if (caught_signal() == 0) {
    std::vector<ToolLine> again = again_for_the_silent(were_good);
    if (!again.empty()) return again;
  }
  retry = 0;
  if (stage == Stage::read && own.check && !looking_back) return start(Stage::done, {});
  if (caught_signal() != 0 && !signalled) return stop_for_signal();
  if (signalled && stage != Stage::apply_local) return finish();
  const bool before_apply = stage == Stage::read || stage == Stage::queue ||
                            stage == Stage::read_back || stage == Stage::write;
  if (before_apply && !may_go_on()) return stop({});
  // --partial, and the look back: the values queued on a module that dropped out go back.
  std::vector<ToolLine> lines;
  for (std::size_t p = 0; before_apply && p < places.size(); ++p) {
    if (!good(places[p])) put_back(lines, p);
  }
  const auto each = [&](Stage stage_now, bool with_local, const auto& lines_of) {
    std::vector<ToolLine> more = lines_of_each(with_local, lines_of);
    // The look back with no node left to move: the local module goes forward again.
    if (more.empty() && looking_back) {
      std::vector<ToolLine> forward = local_lines(Stage::forward_local, true);
      lines.insert(lines.end(), forward.begin(), forward.end());
      return start(Stage::forward_local, std::move(lines));
    }
    lines.insert(lines.end(), more.begin(), more.end());
    return start(stage_now, std::move(lines));
  };
  switch (stage) {
  case Stage::read:
    // From the first set on, a signal waits for the values to go back.
    if (!looking_back) hold_signals(held_before_apply);
    return each(Stage::queue, !looking_back, [&](std::vector<ToolLine>& out, std::size_t p) {
      for (std::size_t k = 0; k < values.size(); ++k)
        add(out, {p, k, false}, set_line(places[p].member.target, values[k].name, values[k].value));
    });
  case Stage::queue:
    return each(Stage::read_back, !looking_back, [&](std::vector<ToolLine>& out, std::size_t p) {
      for (std::size_t k = 0; k < values.size(); ++k)
        add(out, {p, k, false}, read_line(places[p].member.target, values[k].name));
    });
  case Stage::read_back:
    if (!own.no_write) {
      return each(Stage::write, !looking_back, [&](std::vector<ToolLine>& out, std::size_t p) {
        add(out, {p, no_value, false},
            action_line(places[p].member.target, "wr", Effect::at_the_end));
      });
    }
    [[fallthrough]];
  case Stage::write:
    // Every node first: the local module moves last, once they all have.
    hold_signals(held_in_apply);
    {
      std::vector<ToolLine> applies =
          each(Stage::apply, false, [&](std::vector<ToolLine>& out, std::size_t p) {
            add(out, {p, no_value, false},
                action_line(places[p].member.target, "ac", Effect::at_once));
          });
      if (!applies.empty()) return applies;
    }
    if (looking_back) return local_lines(Stage::forward_local, true);
    return start(Stage::done, {});
  case Stage::apply:
    if (looking_back) return local_lines(Stage::forward_local, true);
    return local_lines(Stage::apply_local, true);
  case Stage::apply_local:
    if (signalled || !good(local())) return finish();
    // The network is consistent from here: a signal stops the confirmation.
    release_signals();
    round = 0;
    return confirm_lines();
  case Stage::confirm: {
    const bool unanswered = std::any_of(places.begin(), places.end() - 1, [&](const Place& place) {
      return (place.applied || place.ac_sent) && place.fate != Fate::followed &&
             place.answers.empty() && (!looking_back || place.found_back);
    });
    if (unanswered && round < confirm_rounds) {
      std::vector<ToolLine> again = confirm_lines();
      if (!again.empty()) return again;
    }
    if (looking_back) return finish();
    return look_back();
  }
  case Stage::back_local: {
    if (!good(local())) return local_lines(Stage::forward_local, true);
    batch.push_back({no_place, no_value, false});
    std::vector<ToolLine> look = {discovery_line()};
    look.front().heading = "The network on the old values";
    return start(Stage::look, std::move(look));
  }
  case Stage::look_read: return start_moving();
  case Stage::forward_local:
    release_signals();
    if (signalled) return start(Stage::done, {});
    round = 0;
    return confirm_lines();
  default: return start(Stage::done, {});
  }
}

std::string change_line(const std::string& name, const std::string& from, const std::string& to) {
  return name + ": " + json_string(from) + " -> " + json_string(to) + "\n";
}

// --check: what would change on each module, as rfconfig --check shows it; `status` when a
// module gave no values to hold.
// How the JSON names a module: its address, or "local".
std::string json_key(const Place& place) {
  return json_string(is_local(place.member) ? "local" : address_text(place.member.target));
}

// What would change (--check), or what the change was to change, on each module whose values
// were read: {"ADDR":{"id":{"from":"3332","to":"2001"}},"local":{...}}; a module where nothing
// differs is left out.
std::string changes_json(const SetSession& session) {
  std::string json;
  for (const Place& place : session.places) {
    if (place.in_roster || place.before.size() != session.values.size() ||
        !std::all_of(place.before.begin(), place.before.end(),
                     [](const std::string& value) { return !value.empty(); }))
      continue;
    std::string changes;
    for (std::size_t k = 0; k < session.values.size(); ++k) {
      const Assignment& value = session.values[k];
      if (same_value(value.name, place.before[k], value.value)) continue;
      changes += (changes.empty() ? "" : ",") + json_string(value.name) +
                 ":{\"from\":" + json_string(place.before[k]) +
                 ",\"to\":" + json_string(value.value) + "}";
    }
    if (!changes.empty())
      json += (json.empty() ? "" : ",") + json_key(place) + ":{" + changes + "}";
  }
  return "{" + json + "}";
}

// The nodes that gave no values, by address: the JSON's "unreachable".
std::string unreachable_json(const SetSession& session) {
  std::string json;
  for (const Place& place : session.places) {
    if (good(place) && !place.in_roster) continue;
    json += (json.empty() ? "" : ",") + json_key(place);
  }
  return "[" + json + "]";
}

int report_check(const SetSession& session, int status) {
  std::string text;
  bool differs = false;
  for (const Place& place : session.places) {
    if (!good(place) || place.in_roster) continue;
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
  if (status == exit_completed && differs) status = exit_refused;
  if (session.line.options.json_output) {
    return print_output("{\"changes\":" + changes_json(session) +
                            ",\"unreachable\":" + unreachable_json(session) + "}\n",
                        status);
  }
  return print_output(text, status);
}

// Whether the change reached the apply on any module.
bool applied_any(const SetSession& session) {
  return std::any_of(session.places.begin(), session.places.end(),
                     [](const Place& place) { return place.applied; });
}

std::string fate(const Place& place, const SetSession& session) {
  if (is_local(place.member)) {
    if (place.applied) return "applied";
    return applied_any(session) ? "did not take" : "unchanged";
  }
  if (place.fate == Fate::followed) return "followed";
  if (place.put_back_failed) return "may hold the new values queued";
  if (place.fate == Fate::old_values) return "left on the old values";
  if (place.in_roster) return applied_any(session) ? "unknown" : "not found";
  if (!applied_any(session)) return good(place) ? "unchanged" : "did not take";
  if (!place.applied && !good(place) && !place.ac_sent) return "left on the old values";
  return "unknown";
}

std::string set_json(const SetSession& session) {
  std::string nodes;
  for (const Place& place : session.places) {
    if (is_local(place.member)) continue;
    nodes += (nodes.empty() ? "" : ",") + json_string(address_text(place.member.target)) + ":" +
             json_string(fate(place, session));
  }
  const bool applied = !session.places.empty() && session.places.back().applied;
  return std::string("{\"applied\":") + (applied ? "true" : "false") + ",\"nodes\":{" + nodes +
         "},\"local\":" +
         json_string(session.places.empty() ? "unchanged" : fate(session.places.back(), session)) +
         ",\"changes\":" + changes_json(session) + "}\n";
}

// Each node's line in the report, where it is anything but followed.
std::string node_report(const Place& place, const SetSession& session) {
  const std::string name = member_name(place.member);
  const std::string what = assignments_text(session.values);
  if (place.in_roster && !applied_any(session)) return {}; // named before anything changed
  if (place.fate == Fate::followed) return {};
  if (place.put_back_failed) {
    return name + " gave no answer to the put back of its old values: it may hold " + what +
           " queued until its next apply or a reset\n";
  }
  if (place.fate == Fate::old_values) {
    if (place.why.empty()) return name + " is left on the old values\n";
    return name + " did not take " + what + " - " + place.why + "; it is left on the old values\n";
  }
  if (!place.answers.empty()) return name + " answers with" + place.answers + "\n";
  if (!applied_any(session)) {
    return good(place) ? std::string() : name + " did not take " + what + " - " + place.why + "\n";
  }
  if (!place.applied && !good(place) && !place.ac_sent)
    return name + " did not take " + what + " - " + place.why + "; it is left on the old values\n";
  if (session.signalled)
    return name + " is not confirmed: the run was stopped before it was asked\n";
  return name + " is unknown: it answered neither on the new values nor on the old ones\n";
}

int report_set(const SetSession& session, int run_status) {
  std::string text;
  bool silent = false;
  bool refused = false;
  std::size_t nodes = 0;
  std::size_t followed = 0;
  for (const Place& place : session.places) {
    if (is_local(place.member)) {
      if (!good(place)) {
        text += member_name(place.member) + " did not take " + assignments_text(session.values) +
                " - " + place.why + "\n";
        silent = silent || place.fault == Fault::no_answer;
        refused = refused || place.fault == Fault::refused;
      }
      continue;
    }
    ++nodes;
    if (place.fate == Fate::followed) ++followed;
    const std::string line = node_report(place, session);
    text += line;
    if (line.empty() && !place.in_roster) continue;
    if (place.fault == Fault::refused && place.fate != Fate::unknown) {
      refused = true;
    } else {
      silent = true;
    }
  }
  if (session.roster_short) {
    text += "Nothing was changed: a node of the roster is missing (--partial goes on without it)\n";
    silent = true;
  } else if (session.stopped) {
    const bool all_back = std::none_of(session.places.begin(), session.places.end(),
                                       [](const Place& place) { return place.put_back_failed; });
    text += all_back ? "Nothing was applied: each module's queued values were put back\n"
                     : "Nothing was applied: the queued values were put back on each module but "
                       "those named\n";
  } else if (!session.places.empty() && session.places.back().applied) {
    text += assignments_text(session.values) + ": " + std::to_string(followed) + " of " +
            std::to_string(nodes) + (nodes == 1 ? " node" : " nodes") +
            " confirmed on the new values, and the local module" +
            (session.own.no_write ? ", not saved (--no-write)" : "") + "\n";
  }
  say_after_run(text);
  int status = run_status;
  if (status == exit_completed || status == exit_error_answer || status == exit_no_answer) {
    status = silent ? exit_no_answer : refused ? exit_error_answer : exit_completed;
  }
  if (session.own.update != nullptr && status < exit_signal_base && !session.places.empty() &&
      session.places.back().applied) {
    // Only what was confirmed: a node not confirmed keeps its old values in the backup.
    std::vector<Updated> confirmed = {{}};
    for (const Place& place : session.places) {
      if (!is_local(place.member) && place.fate == Fate::followed)
        confirmed.push_back({address_text(place.member.target)});
    }
    bool failed = false;
    say_after_run(update_backup(session.own.update, confirmed, session.values, failed));
    if (failed && status == exit_completed) status = exit_port_failure;
  }
  if (session.line.options.json_output) return print_output(set_json(session), status);
  return status;
}

} // namespace

int set_network(const CommandLine& line, const NetOptions& own, SerialLink& link,
                const std::vector<Assignment>& values, const std::vector<BackupNode>& roster) {
  SetSession session{line, own, values, roster, {}, Stage::discover, 0, {}, {}, {}};
  session.passes.most = own.passes;
  session.passes_back.most = own.passes;
  const RunResult run =
      run_network(link, line, {discovery_line()},
                  [&session](const std::vector<Answer>& answers) { return session.next(answers); });
  release_signals();
  int status = every_node_status(run);
  if (session.places.empty()) return status;
  // A lost line: the transcript says how far it came. A signal: the report says where each
  // module is, then the tool ends by it.
  const bool by_signal = status >= exit_signal_base;
  if (!by_signal && status != exit_completed && status != exit_error_answer &&
      status != exit_no_answer)
    return status;
  if (own.check) {
    bool silent = session.roster_short;
    for (const Place& place : session.places) {
      if (good(place)) continue;
      say_after_run(member_name(place.member) + " gave no value to hold: " + place.why + "\n");
      silent = true;
    }
    return report_check(session, silent ? exit_no_answer : exit_completed);
  }
  return report_set(session, status);
}
