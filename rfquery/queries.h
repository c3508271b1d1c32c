#pragma once
// rfquery's lines: the nine parameters it reads, and how their answers are reported.

#include <optional>
#include <string>
#include <vector>

#include "run.h"

/// The nine queries, "atid\r\n" to "atpl\r\n", each shown as its label ("atid:"), whose line
/// the module's answer completes.
std::vector<ToolLine> query_lines();

/// With --json: the answers as one JSON object, "id" to "pl", an ERROR as null.
std::string answers_as_json(const std::vector<ToolLine>& lines,
                            const std::vector<std::optional<std::string>>& replies);
