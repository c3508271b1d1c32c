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

struct Setting {
  const char* line; // one of the four buffers
  const char* key;  // its name in the JSON output
};

const Setting settings[] = {{atid, "id"}, {atmy, "my"}, {atdl, "dl"}, {atbd, "bd"}};

// With --wait, what the module answered to each line; an empty optional where it did not.
std::optional<std::string> replies[std::size(settings)];

} // namespace

int rfconfig() {
  if (enter_command_mode()) {
    for (std::size_t i = 0; i < std::size(settings); ++i) {
      std::string reply;
      if (!send_command(settings[i].line, settings[i].line, &reply)) break;
      replies[i] = std::move(reply);
    }
  }
  leave_command_mode();
  raise_end();
  return 0;
}

std::string answers_as_json() {
  const char* keys[std::size(settings)];
  for (std::size_t i = 0; i < std::size(settings); ++i)
    keys[i] = settings[i].key;
  return json_object(keys, replies, std::size(settings));
}
