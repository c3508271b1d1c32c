#include "queries.h"

std::vector<ToolLine> query_lines(const std::vector<std::string>& parameters) {
  const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};
  std::vector<ToolLine> lines;
  for (const std::string& parameter : parameters.empty() ? nine : parameters) {
    const std::string command = "at" + parameter;
    // Queued in API mode: a read then applies nothing that another run left queued.
    lines.push_back({command + "\r\n", command + ":", parameter, {}, true});
  }
  return lines;
}
