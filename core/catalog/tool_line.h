#pragma once

#include <string>

#include "catalog/catalog.h"
#include "catalog/request.h"

/// One line of a tool's run: what it asks, what the transcript shows in its place, and the
/// name of its answer in --json. A line with a `refusal` is not sent: the refusal is shown in
/// its place and the run ends with exit_refused.
struct ToolLine {
  Request request;
  std::string echo;
  std::string key;
  std::string refusal;
  /// Shown on a line of its own before the line's echo: the header of a node's lines.
  std::string heading = {};
};

/// The bare line of the catalog's command for `use`, as command mode sends and shows it:
/// "atnd\r\n", keyed "nd"; for the module on the line unless the caller sets its target.
ToolLine line_for(CommandUse use, Effect when = Effect::at_once);
