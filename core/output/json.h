#pragma once
// The JSON that the tools print with --json: one rule for all three. Each value is the
// module's answer as text; an ERROR answer, or none, is null.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool_line.h"

/// `text` as a JSON string, quotes included. Valid UTF-8 passes as it is; each piece that is
/// not (the longest start of a sequence that cannot go on) becomes U+FFFD, and control
/// characters are escaped, so the output is valid JSON whatever the module or the user sent.
std::string json_string(std::string_view text);

/// One answer as a JSON value: the text, or null when there was none or it was ERROR.
std::string json_answer(const std::optional<std::string>& answer);

/// One JSON object line: each line's key with its answer (as json_answer()), in order.
std::string json_object(const std::vector<ToolLine>& lines,
                        const std::vector<std::optional<std::string>>& answers);
