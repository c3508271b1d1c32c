/*
 * Builds a catalog command's bare line, with one lower-case spelling shared by request, echo and
 * key.
 */
#include "catalog/tool_line.h"

ToolLine line_for(CommandUse use, Effect when) {
  const std::string letters = lower_letters(command_for(use));
  return {make_request(letters, {}, when), "at" + letters + "\r\n", letters, {}};
}
