#include "settings.h"

#include <cstring>

#include "bd_value.h"
#include "hide_keys.h"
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

const char* value_with_line_end(char* const* values) {
  for (std::size_t i = 0; i < std::size(parameters); ++i) {
    if (std::strpbrk(values[i], "\r\n") != nullptr) return parameters[i];
  }
  return nullptr;
}

std::vector<ToolLine> setting_lines(char* const* values, bool write) {
  std::vector<ToolLine> lines;
  for (std::size_t i = 0; i < std::size(parameters); ++i) {
    const std::string line =
        std::string("at") + parameters[i] +
        (std::strcmp(parameters[i], "bd") == 0 ? bd_value(values[i]) : values[i]) + "\r\n";
    // In API mode the four are queued and take effect together at the end, BD last.
    lines.push_back({line, hide_keys(line), parameters[i], {}, true});
  }
  // Saving is the last setting: the module keeps the four over a reset.
  if (write) lines.push_back({"atwr\r\n", "atwr\r\n", "wr", {}});
  return lines;
}

std::string settings_as_json(const std::vector<ToolLine>& lines, char* const* values,
                             const std::vector<std::optional<std::string>>& replies) {
  std::vector<std::optional<std::string>> accepted = replies;
  for (std::size_t i = 0; i < std::size(parameters) && i < accepted.size(); ++i) {
    if (accepted[i] == "OK" && values[i][0] != '\0') accepted[i] = values[i];
  }
  return json_object(lines, accepted);
}
