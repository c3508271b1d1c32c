/*
 * Picks the parameters a saved profile reads, then turns their answers into the profile's text.
 * Lines and answers are paired by index, so a run has to hand both back in the same order. A last
 * step joins finished documents of several nodes into one object.
 */
#include "rfquery/profile_save.h"

#include <cstdio>

#include "catalog/catalog.h"
#include "catalog/order.h"
#include "output/json.h"
#include "output/output.h"
#include "output/profile_document.h"
#include "rfquery/queries.h"

std::vector<ToolLine> profile_lines(const Target& target) {
  // The identity first: it says what the rest belongs to.
  std::vector<std::string> names;
  // Two passes over one table keep the identity in front whatever the order of its rows.
  for (const CommandRow& row : command_rows()) {
    if (is_identity(row.letters)) names.push_back(lower_letters(row.letters));
  }
  for (const CommandRow& row : command_rows()) {
    if (is_profile_setting(row.letters)) names.push_back(lower_letters(row.letters));
  }
  return query_lines(names, target);
}

std::string profile_of(const std::vector<ToolLine>& lines, const std::vector<Answer>& answers) {
  NamedValues identity;
  NamedValues parameters;
  for (std::size_t i = 0; i < lines.size() && i < answers.size(); ++i) {
    const std::string& name = lines[i].key;
    if (!answered_ok(answers[i])) {
      say_after_run("Left out of the profile: " + name + ", which the module did not give\n");
      continue;
    }
    NamedValues& into = is_identity(name) ? identity : parameters;
    into.emplace_back(name, answers[i].value);
  }
  return profile_text(identity, parameters);
}

std::string profiles_by_node(const NamedValues& profiles) {
  std::string text = "{";
  for (const auto& [address, profile] : profiles) {
    // Before the first entry the text is just "{", size 1, so no comma goes in; from the second
    // on, one does.
    text += (text.size() > 1 ? ",\n" : "\n") + json_string(address) + ": ";
    // Without the cut, the comma or closing brace would start a line of its own.
    text += std::string_view(profile).substr(0, profile.size() - 1); // its line end
  }
  return text + (profiles.empty() ? "}\n" : "\n}\n");
}
