#pragma once
// rfconfig's lines: the four settings it sends (and atwr with --write), and how their answers
// are reported.

#include <cstddef>
#include <string>
#include <vector>

#include "catalog/request.h"
#include "catalog/tool_line.h"
#include "rfconfig/config_options.h"

/// The longest value that a parameter may be given.
inline constexpr std::size_t value_limit = 40;

/// The four settings that the command line gives values for, lower-case, in its order.
std::vector<std::string> command_line_names();
/// Whether every one of the four values fits in value_limit.
bool values_fit(char* const* values);
/// The parameter ("id" ...) whose value holds a CR or LF; empty when none does. The module ends
/// a command at a CR: such a value would send a second command of its own, a key write say.
std::string value_with_line_end(char* const* values);
/// The sets of id, my, dl and bd ("atid<id>\r\n" ... in command mode), then what `saving`
/// says; each to `target`, shown as sent, keys hidden.
std::vector<ToolLine> setting_lines(char* const* values, Saving saving, const Target& target);

/// With --json: "id" to "bd" (and "wr") as one JSON object. A setting the module took with OK
/// shows the value set; a bare command (an empty value) and atwr show the answer; one refused
/// (ERROR) or not answered is null.
std::string settings_as_json(const std::vector<ToolLine>& lines,
                             const std::vector<Answer>& answers);
