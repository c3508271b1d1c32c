#include "rfconfig/settings.h"

#include <cstring>

#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/order.h"
#include "output/json.h"
#include "rfconfig/bd_value.h"

std::vector<std::string> command_line_names() {
  std::vector<std::string> names;
  for (const std::string_view letters : command_line_settings())
    names.push_back(lower_letters(letters));
  return names;
}

bool values_fit(char* const* values) {
  for (std::size_t i = 0; i < command_line_settings().size(); ++i) {
    if (std::strlen(values[i]) > value_limit) return false;
  }
  return true;
}

std::string value_with_line_end(char* const* values) {
  const std::vector<std::string> names = command_line_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::strpbrk(values[i], "\r\n") != nullptr) return names[i];
  }
  return {};
}

std::vector<ToolLine> setting_lines(char* const* values, Saving saving, const Target& target) {
  std::vector<ToolLine> lines;
  const std::vector<std::string> names = command_line_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The four wait for each other and take effect together at the end, BD last.
    const std::string value = is_command_for(names[i], CommandUse::interface_speed)
                                  ? bd_value(values[i])
                                  : std::string(values[i]);
    const std::string echo = hide_keys("at" + names[i] + value + "\r\n");
    Request set = make_request(names[i], value, Effect::at_the_end);
    set.target = target;
    lines.push_back({std::move(set), echo, names[i], {}});
  }
  // Saving is the last setting: the module keeps the four over a reset.
  // A remote module's WR waits too: the apply comes last, with AC, once every setting is there,
  // so that a new ID or CH cannot cut it off before.
  if (saving == Saving::atwr) {
    ToolLine save =
        line_for(CommandUse::write, target.remote ? Effect::at_the_end : Effect::at_once);
    save.request.target = target;
    lines.push_back(std::move(save));
  }
  return lines;
}

std::string settings_as_json(const std::vector<ToolLine>& lines,
                             const std::vector<Answer>& answers) {
  std::vector<Answer> accepted = answers;
  for (std::size_t i = 0; i < command_line_settings().size() && i < accepted.size(); ++i) {
    // A setting the module took shows the value set.
    const std::string& sent = lines[i].request.parameter;
    if (answered_ok(accepted[i]) && accepted[i].value.empty() && !sent.empty())
      accepted[i].value = sent;
  }
  return json_object(lines, accepted);
}
