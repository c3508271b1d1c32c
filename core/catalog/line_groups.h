#pragma once
// The lines of many modules, a group for each: a network's nodes, each asked the same. A
// group's lines are made when its turn comes and dropped once answered, so that a thousand
// nodes' lines never exist at once; only their answers stay.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "catalog/request.h"
#include "catalog/tool_line.h"

/// The tool's lines for one module.
using LinesFor = std::function<std::vector<ToolLine>(const Target& target)>;

struct LineGroups {
  std::vector<Target> targets;       ///< one module each
  std::vector<std::string> headings; ///< shown before each group's first line
  LinesFor lines_for;
  std::vector<std::size_t> first; ///< where each group's answers start; one more at the end
  std::vector<Answer> answers;    ///< every group's, in order
};

/// Groups for `targets`, each headed by its heading, their answers not yet in.
LineGroups make_line_groups(std::vector<Target> targets, std::vector<std::string> headings,
                            LinesFor lines_for);
/// Group `g`'s lines, its heading on the first.
std::vector<ToolLine> group_lines(const LineGroups& groups, std::size_t g);
