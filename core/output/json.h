#pragma once
// The JSON that the tools print with --json: one rule for all three. Each value is the
// module's answer as text; a refusal by the module, or no answer, is null.

#include <string>
#include <string_view>
#include <vector>

#include "catalog/request.h"
#include "catalog/tool_line.h"

/// `text` as a JSON string, quotes included. Valid UTF-8 passes as it is; each piece that is
/// not (the longest start of a sequence that cannot go on) becomes U+FFFD, and control
/// characters (C0, DEL and C1) are escaped, so the output is valid JSON whatever the module or
/// the user sent, and shows on a terminal as text, never as a control.
std::string json_string(std::string_view text);

/// One answer as a JSON value: the value ("OK" for a set or an execute), or null when the
/// module refused or did not answer.
std::string json_answer(const Answer& answer);

/// One JSON object line: each line's key with its answer (as json_answer()), in order.
std::string json_object(const std::vector<ToolLine>& lines, const std::vector<Answer>& answers);

/// A discovery's nodes as a JSON array of {"my":..,"sh":..,"sl":..,"db":..,"ni":..} objects.
std::string node_records_json(const std::vector<NdRecord>& records);
