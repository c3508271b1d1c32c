#pragma once
// The lines of rfquery's reads, as a tool hands them to a run: for the tests that run the core
// in-process.

#include <string>
#include <vector>

#include "catalog/request.h"
#include "catalog/tool_line.h"

namespace test {

/// A read of each of `parameters`, of `target`, each echoed "atxx:" as rfquery shows it.
inline std::vector<ToolLine> reads(const std::vector<std::string>& parameters,
                                   const Target& target = {}) {
  std::vector<ToolLine> lines;
  for (const std::string& parameter : parameters) {
    Request read = make_request(parameter, {}, false);
    read.target = target;
    lines.push_back({std::move(read), "at" + parameter + ":", parameter, {}});
  }
  return lines;
}

/// The nine that rfquery reads by default.
inline const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};

} // namespace test
