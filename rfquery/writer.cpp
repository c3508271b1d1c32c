#include "writer.h"

#include <iterator>
#include <optional>
#include <string>

#include "command_mode.h"
#include "json.h"

namespace {

// Each query's label is shown in place of its line; the module's answer completes the label's
// line.
constexpr ToolLine queries[] = {
    {"atid\r\n", "atid:", "id"}, {"atmy\r\n", "atmy:", "my"}, {"atbd\r\n", "atbd:", "bd"},
    {"atsl\r\n", "atsl:", "sl"}, {"atsh\r\n", "atsh:", "sh"}, {"atch\r\n", "atch:", "ch"},
    {"atni\r\n", "atni:", "ni"}, {"atee\r\n", "atee:", "ee"}, {"atpl\r\n", "atpl:", "pl"},
};

constexpr std::size_t query_count = std::size(queries);

// With --wait, what the module answered to each query; an empty optional where it did not.
std::optional<std::string> replies[query_count];

} // namespace

int rfquery() {
  send_lines(queries, query_count, replies);
  return 0;
}

std::string answers_as_json() {
  const char* keys[query_count];
  std::optional<std::string> values[query_count];
  for (std::size_t i = 0; i < query_count; ++i) {
    keys[i] = queries[i].key;
    // A parameter that answered ERROR has no value to show.
    if (replies[i] != "ERROR") values[i] = replies[i];
  }
  return json_object(keys, values, query_count);
}
