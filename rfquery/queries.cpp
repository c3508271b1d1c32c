#include "rfquery/queries.h"

std::vector<ToolLine> query_lines(const std::vector<std::string>& parameters,
                                  const Target& target) {
  const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};
  std::vector<ToolLine> lines;
  for (const std::string& parameter : parameters.empty() ? nine : parameters) {
    // A read waits with the others: in API mode it then applies nothing another run left queued.
    Request read = make_request(parameter, {}, false);
    read.target = target;
    lines.push_back({std::move(read), "at" + parameter + ":", parameter, {}});
  }
  return lines;
}
