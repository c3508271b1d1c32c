#pragma once
// rfconfig --load's report: each change as a line, and the summary of --json.

#include <string>
#include <vector>

#include "rfconfig/profile_plan.h"

/// What became of one change of the plan.
struct ChangeResult {
  bool sent = false;     ///< its set went out
  bool refused = false;  ///< the module answered ERROR to it
  bool set = false;      ///< it was taken and read back as the profile says
  std::string read_back; ///< the value read back, when one came
};

/// Each change as `ni: " " -> "kitchen"`, one a line; with `check`, every change of the plan,
/// otherwise those the module took, and each it did not, saying why.
std::string change_lines(const LoadPlan& plan, const std::vector<ChangeResult>& results,
                         bool check);
/// On standard error, after the transcript: each parameter the module does not know and,
/// unless `check`, the change lines.
void report_load(const LoadPlan& plan, const std::vector<ChangeResult>& results, bool check);
/// {"changed":...,"set":{NAME:{"from":...,"to":...}},"unchanged":[...],"skipped":[...]}: with
/// `check` what would be set, otherwise what was.
std::string load_json(const LoadPlan& plan, const std::vector<ChangeResult>& results, bool check);
