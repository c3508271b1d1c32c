#include "settings.h"

#include <cstring>

#include "json.h"

namespace {
constexpr const char* parameters[] = {"id", "my", "dl", "bd"};
}

bool values_fit(char* const* values) {
  for (std::size_t i = 0; i < std::size(parameters); ++i) {
    if (std::strlen(values[i]) > value_limit) return false;
  }
  return true;
}

std::vector<ToolLine> setting_lines(char* const* values) {
  std::vector<ToolLine> lines;
  for (std::size_t i = 0; i < std::size(parameters); ++i) {
    const std::string line = std::string("at") + parameters[i] + values[i] + "\r\n";
    lines.push_back({line, line, parameters[i], {}});
  }
  return lines;
}

std::string answers_as_json(const std::vector<ToolLine>& lines,
                            const std::vector<std::optional<std::string>>& replies) {
  return json_object(lines, replies);
}
