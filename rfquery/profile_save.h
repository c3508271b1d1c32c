#pragma once
// rfquery --save: the reads of a whole configuration, and the profile made of their answers.

#include <string>
#include <vector>

#include "catalog/request.h"
#include "catalog/tool_line.h"
#include "output/profile_document.h"

/// A read of each identity parameter (hv vr sh sl), then of each setting of the catalog,
/// never a key: shown as rfquery shows its reads ("atch:").
std::vector<ToolLine> profile_lines(const Target& target);

/// The profile document of the answers. Each parameter the module did not give (it does not
/// know it) is left out, and named on standard error in a line of its own.
std::string profile_of(const std::vector<ToolLine>& lines, const std::vector<Answer>& answers);

/// The profiles of several nodes as one JSON document: an object keyed by each node's address
/// (the first of each pair), each value its profile document (the second).
std::string profiles_by_node(const NamedValues& profiles);
