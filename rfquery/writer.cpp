#include "writer.h"

#include "command_mode.h"

namespace {

struct Query {
  const char* line;  // sent on the line
  const char* label; // shown in its place; the module's answer completes the label's line
};

constexpr Query queries[] = {
    {"atid\r\n", "atid:"}, {"atmy\r\n", "atmy:"}, {"atbd\r\n", "atbd:"},
    {"atsl\r\n", "atsl:"}, {"atsh\r\n", "atsh:"}, {"atch\r\n", "atch:"},
    {"atni\r\n", "atni:"}, {"atee\r\n", "atee:"}, {"atpl\r\n", "atpl:"},
};

} // namespace

int rfquery() {
  if (enter_command_mode()) {
    for (const Query& query : queries) {
      if (!send_command(query.line, query.label)) break;
    }
    leave_command_mode();
  }
  raise_end();
  return 0;
}
