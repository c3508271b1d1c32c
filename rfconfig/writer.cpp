#include "writer.h"

#include "command_mode.h"

char atid[55];
char atmy[55];
char atdl[55];
char atbd[55];

int rfconfig() {
  if (enter_command_mode()) {
    for (const char* line : {atid, atmy, atdl, atbd}) {
      if (!send_command(line, line)) break;
    }
    leave_command_mode();
  }
  raise_end();
  return 0;
}
