#pragma once
// rfquery's lines: the parameters it reads.

#include <string>
#include <vector>

#include "catalog/tool_line.h"

/// A read from `target` of each of `parameters` ("dl"), or, when there are none, of the
/// catalog's default reads, the nine: id my bd sl sh ch ni ee pl. Each is shown as its label
/// ("atdl:"), whose line the module's answer completes, and named by the parameter in --json.
std::vector<ToolLine> query_lines(const std::vector<std::string>& parameters, const Target& target);
