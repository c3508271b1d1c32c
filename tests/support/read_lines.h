#pragma once
// The lines of a query as rfquery makes them, for the tests that run the core in-process.

#include <string>
#include <vector>

#include "catalog/tool_line.h"

namespace test {

/// A read of each of `parameters` from `target`, labelled "atPARAMETER:" as rfquery shows it.
inline std::vector<ToolLine> reads(const std::vector<std::string>& parameters,
                                   const Target& target = {}) {
  std::vector<ToolLine> lines;
  for (const std::string& parameter : parameters) {
    Request read = make_request(parameter, {}, Effect::at_the_end);
    read.target = target;
    lines.push_back({std::move(read), "at" + parameter + ":", parameter, {}});
  }
  return lines;
}

} // namespace test
