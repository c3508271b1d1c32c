#pragma once
// rfconfig --load's report: each change as a line, and the summary of --json.

#include <string>
#include <vector>

#include "rfconfig/profile_plan.h"

/// What became of one change of the plan.
struct ChangeResult {
  enum class Fate {
    planned,    ///< --check: nothing is sent
    unsendable, ///< the session cannot carry its value
    not_sent,   ///< the run ended before its set
    no_answer,  ///< its set went out and had no answer
    refused,    ///< the module answered its set with ERROR
    taken,      ///< the module took its set (OK)
  };
  Fate fate = Fate::not_sent;
  bool read_back = false;      ///< a read back of the value set came
  std::string read_back_value; ///< what it showed
  /// Whether the module holds what the profile says: taken, and read back so when it was.
  bool holds(const std::string& name, const std::string& to) const;
};

/// Each change as `ni: " " -> "kitchen"`, one a line; for a check, every change of the plan,
/// otherwise those that were sent or could not be, each that did not hold saying why.
std::string change_lines(const LoadPlan& plan, const std::vector<ChangeResult>& results,
                         LoadMode mode);
/// On standard error, after the transcript: each parameter the module does not know and,
/// unless for a check, the change lines.
void report_load(const LoadPlan& plan, const std::vector<ChangeResult>& results, LoadMode mode);
/// {"changed":...,"set":{NAME:{"from":...,"to":...}},"unchanged":[...],"skipped":{NAME:WHY},
/// "refused":{NAME:{"from":...,"to":...}}}: each parameter of the profile in one of them. For a
/// check what would be set, otherwise what the module took (with "read_back" where its read
/// back differs), whatever came after.
std::string load_json(const LoadPlan& plan, const std::vector<ChangeResult>& results,
                      LoadMode mode);
