/*
 * Tells what a load did, as lines for a reader and as one JSON object. Both walk the plan's
 * changes and the results by the same index, so `results` must hold an entry for each change, in
 * the same order. A change's fate picks its wording or its JSON group, and ChangeResult::holds
 * decides whether a taken value needs its read back shown. A check reports the same plan as what
 * would be set.
 */
#include "rfconfig/profile_report.h"

#include "output/output.h"

#include <cstdio>

#include "output/json.h"

namespace {

using Fate = ChangeResult::Fate;

constexpr const char* unsendable_why = "command mode cannot send a value that starts with a blank";

std::string change_text(const Change& change) {
  return change.name + ": " + json_string(change.from) + " -> " + json_string(change.to);
}

// The object is left open: load_json may add "read_back" before it appends the closing brace.
std::string change_json(const Change& change) {
  return json_string(change.name) + ":{\"from\":" + json_string(change.from) +
         ",\"to\":" + json_string(change.to);
}

std::string names_json(const std::vector<std::string>& names) {
  std::string json = "[";
  for (const std::string& name : names)
    json += (json.size() > 1 ? "," : "") + json_string(name);
  return json + "]";
}

// Why a change the run did not set was skipped; empty for one that went to the module.
const char* skip_why(ChangeResult::Fate fate) {
  switch (fate) {
  case Fate::unsendable: return unsendable_why;
  case Fate::not_sent: return "not sent: the run ended before it";
  case Fate::no_answer: return "its set had no answer";
  default: return "";
  }
}

void add_member(std::string& members, const std::string& member) {
  members += (members.empty() ? "" : ",") + member;
}

} // namespace

// With no read back, the module's OK is enough. With one, same_value decides: for a number, "0C"
// set and "C" read back hold; a text must match exactly.
bool ChangeResult::holds(const std::string& name, const std::string& to) const {
  return fate == Fate::taken && (!read_back || same_value(name, read_back_value, to));
}

std::string change_lines(const LoadPlan& plan, const std::vector<ChangeResult>& results,
                         LoadMode mode) {
  const bool check = mode == LoadMode::check;
  std::string lines;
  for (std::size_t i = 0; i < plan.changes.size(); ++i) {
    const ChangeResult& result = results[i];
    const Change& change = plan.changes[i];
    // A run cut short gives no line for what it did not send; load_json lists those as skipped.
    if (!check && result.fate == Fate::not_sent) continue;
    lines += change_text(change);
    if (check) {
      lines += '\n';
      continue;
    }
    if (result.fate == Fate::unsendable) {
      lines += std::string(": ") + unsendable_why + " - load it with --api";
    } else if (result.fate == Fate::refused) {
      lines += ": refused by the module";
    } else if (result.fate == Fate::no_answer) {
      lines += ": no answer";
    } else if (!result.holds(change.name, change.to)) {
      // A taken change fails to hold only when a read back came, so there is a value to show.
      lines += ": the module reads back " + json_string(result.read_back_value);
    }
    lines += '\n';
  }
  return lines;
}

void report_load(const LoadPlan& plan, const std::vector<ChangeResult>& results, LoadMode mode) {
  for (const std::string& name : plan.unknown)
    say_after_run("Skipped " + name + ": the module does not know it\n");
  if (mode == LoadMode::set) say_after_run(change_lines(plan, results, LoadMode::set));
}

std::string load_json(const LoadPlan& plan, const std::vector<ChangeResult>& results,
                      LoadMode mode) {
  const bool check = mode == LoadMode::check;
  std::string set;
  std::string skipped;
  std::string refused;
  for (const Skip& skip : plan.skipped)
    add_member(skipped, json_string(skip.name) + ":" + json_string(skip.why));
  for (std::size_t i = 0; i < plan.changes.size(); ++i) {
    const Change& change = plan.changes[i];
    const ChangeResult& result = results[i];
    if (result.fate == Fate::taken || (check && change.sendable)) {
      std::string member = change_json(change);
      if (result.fate == Fate::taken && !result.holds(change.name, change.to))
        member += ",\"read_back\":" + json_string(result.read_back_value);
      add_member(set, member + "}");
    } else if (result.fate == Fate::refused) {
      add_member(refused, change_json(change) + "}");
    } else {
      // In a check the sendable changes went to `set` above, so the leading blank is the one
      // reason left.
      const char* why = check ? unsendable_why : skip_why(result.fate);
      add_member(skipped, json_string(change.name) + ":" + json_string(why));
    }
  }
  // "changed" follows `set` alone: a run whose every change was refused says false, and a taken
  // change that read back differently still says true.
  return std::string("{\"changed\":") + (set.empty() ? "false" : "true") + ",\"set\":{" + set +
         "},\"unchanged\":" + names_json(plan.unchanged) + ",\"skipped\":{" + skipped +
         "},\"refused\":{" + refused + "}}\n";
}
