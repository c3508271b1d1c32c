#include "writer.h"

#include <iterator>
#include <optional>
#include <string>

#include "command_mode.h"
#include "json.h"

char atid[55];
char atmy[55];
char atdl[55];
char atbd[55];

namespace {

// Each line is shown as it is sent.
const ToolLine settings[] = {
    {atid, atid, "id"}, {atmy, atmy, "my"}, {atdl, atdl, "dl"}, {atbd, atbd, "bd"}};

constexpr std::size_t setting_count = std::size(settings);

// With --wait, what the module answered to each line; an empty optional where it did not.
std::optional<std::string> replies[setting_count];

} // namespace

int rfconfig() {
  send_lines(settings, setting_count, replies);
  return 0;
}

std::string answers_as_json() {
  const char* keys[setting_count];
  for (std::size_t i = 0; i < setting_count; ++i)
    keys[i] = settings[i].key;
  return json_object(keys, replies, setting_count);
}
