#include "rfconfig/settings.h"

#include <cstring>

#include "catalog/hide_keys.h"
#include "output/json.h"
#include "rfconfig/bd_value.h"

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

std::vector<ToolLine> setting_lines(char* const* values, bool write, const Target& target) {
  std::vector<ToolLine> lines;
  for (std::size_t i = 0; i < std::size(parameters); ++i) {
    // The four wait for each other and take effect together at the end, BD last.
    const std::string value =
        std::strcmp(parameters[i], "bd") == 0 ? bd_value(values[i]) : values[i];
    const std::string echo = hide_keys(std::string("at") + parameters[i] + value + "\r\n");
    Request set = make_request(parameters[i], value, false);
    set.target = target;
    lines.push_back({std::move(set), echo, parameters[i], {}});
  }
  // Saving is the last setting: the module keeps the four over a reset.
  // A remote module's WR waits too: the apply comes last, with AC, once every setting is there,
  // so that a new ID or CH cannot cut it off before.
  if (write) {
    Request save = make_request("wr", {}, !target.remote);
    save.target = target;
    lines.push_back({std::move(save), "atwr\r\n", "wr", {}});
  }
  return lines;
}

std::string settings_as_json(const std::vector<ToolLine>& lines,
                             const std::vector<Answer>& answers) {
  std::vector<Answer> accepted = answers;
  for (std::size_t i = 0; i < std::size(parameters) && i < accepted.size(); ++i) {
    // A setting the module took shows the value set.
    const std::string& sent = lines[i].request.parameter;
    if (answered_ok(accepted[i]) && accepted[i].value.empty() && !sent.empty())
      accepted[i].value = sent;
  }
  return json_object(lines, accepted);
}
