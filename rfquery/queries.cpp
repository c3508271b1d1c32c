#include "queries.h"

#include "json.h"

std::vector<ToolLine> query_lines() {
  std::vector<ToolLine> lines;
  for (const char* parameter : {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"}) {
    const std::string command = std::string("at") + parameter;
    lines.push_back({command + "\r\n", command + ":", parameter, {}});
  }
  return lines;
}

std::string answers_as_json(const std::vector<ToolLine>& lines,
                            const std::vector<std::optional<std::string>>& replies) {
  std::vector<std::optional<std::string>> values = replies;
  // A parameter that answered ERROR has no value to show.
  for (std::optional<std::string>& value : values) {
    if (value == "ERROR") value.reset();
  }
  return json_object(lines, values);
}
