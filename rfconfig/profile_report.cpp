#include "rfconfig/profile_report.h"

#include "output/output.h"

#include <cstdio>

#include "output/json.h"

namespace {

std::string change_text(const Change& change) {
  return change.name + ": " + json_string(change.from) + " -> " + json_string(change.to);
}

std::string names_json(const std::vector<std::string>& names) {
  std::string json = "[";
  for (const std::string& name : names)
    json += (json.size() > 1 ? "," : "") + json_string(name);
  return json + "]";
}

bool counts(const ChangeResult& result, bool check) { return check || result.set; }

} // namespace

std::string change_lines(const LoadPlan& plan, const std::vector<ChangeResult>& results,
                         bool check) {
  std::string lines;
  for (std::size_t i = 0; i < plan.changes.size(); ++i) {
    const ChangeResult& result = results[i];
    if (!check && !result.sent) continue;
    lines += change_text(plan.changes[i]);
    if (!check && result.refused) {
      lines += ": refused by the module";
    } else if (!check && !result.set) {
      lines += ": the module reads back " + json_string(result.read_back);
    }
    lines += '\n';
  }
  return lines;
}

void report_load(const LoadPlan& plan, const std::vector<ChangeResult>& results, bool check) {
  for (const std::string& name : plan.unknown)
    say_after_run("Skipped " + name + ": the module does not know it\n");
  for (const std::string& name : plan.unsendable)
    say_after_run("Skipped " + name +
                  ": its value starts with a blank, which the module passes "
                  "over\n");
  if (!check) say_after_run(change_lines(plan, results, false));
}

std::string load_json(const LoadPlan& plan, const std::vector<ChangeResult>& results, bool check) {
  std::string set;
  for (std::size_t i = 0; i < plan.changes.size(); ++i) {
    if (!counts(results[i], check)) continue;
    const Change& change = plan.changes[i];
    set += (set.empty() ? "" : ",") + json_string(change.name) +
           ":{\"from\":" + json_string(change.from) + ",\"to\":" + json_string(change.to) + "}";
  }
  return std::string("{\"changed\":") + (set.empty() ? "false" : "true") + ",\"set\":{" + set +
         "},\"unchanged\":" + names_json(plan.unchanged) +
         ",\"skipped\":" + names_json(plan.skipped) + "}\n";
}
