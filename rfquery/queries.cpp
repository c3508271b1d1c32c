#include "queries.h"

std::vector<ToolLine> query_lines(const std::vector<std::string>& parameters) {
  const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};
  std::vector<ToolLine> lines;
  for (const std::string& parameter : parameters.empty() ? nine : parameters) {
    // A read waits with the others: in API mode it then applies nothing another run left queued.
    lines.push_back({make_request(parameter, {}, false), "at" + parameter + ":", parameter, {}});
  }
  return lines;
}
