/*
 * Calls `lines_for` once per target to count lines and lay out the answers, then again for a group
 * when its lines are needed.
 */
#include "catalog/line_groups.h"

LineGroups make_line_groups(std::vector<Target> targets, std::vector<std::string> headings,
                            LinesFor lines_for) {
  LineGroups groups{std::move(targets), std::move(headings), std::move(lines_for), {}, {}};
  groups.first.reserve(groups.targets.size() + 1);
  std::size_t lines = 0;
  for (const Target& target : groups.targets) {
    groups.first.push_back(lines);
    lines += groups.lines_for(target).size();
  }
  // Groups of 2, 0 and 3 lines give `first` 0, 2, 2, 5 and five answers.
  groups.first.push_back(lines);
  groups.answers.resize(lines);
  return groups;
}

std::vector<ToolLine> group_lines(const LineGroups& groups, std::size_t g) {
  std::vector<ToolLine> lines = groups.lines_for(groups.targets[g]);
  if (!lines.empty()) lines.front().heading = groups.headings[g];
  return lines;
}
